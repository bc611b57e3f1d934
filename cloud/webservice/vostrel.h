// The platform's web service as the station speaks it: the input of soapcpp2, which writes the proxy
// vostrelBindingProxy, the service class the tests and the demo's web host answer with, and the serializers.
// RPC style, SOAP 1.1 encoding; every part is an unqualified xsd:string child.
//
// The answers are char* so that a missing or nil child stays distinguishable from an empty one and lives in
// the context's per-call memory until destroy().

//gsoap ns1 service name: vostrelBinding
//gsoap ns1 service type: vostrelPortType
//gsoap ns1 service style: rpc
//gsoap ns1 service encoding: encoded
//gsoap ns1 service namespace: urn:vostrel
//gsoap ns1 service location: http://localhost:80/easy/soap/serverSoap.class.php
//gsoap ns1 schema namespace: urn:vostrel
//gsoap ns1 schema form: unqualified

//gsoap ns1 service method-action: readx "urn:vostrel#soapHandle#readx"
int ns1__readx(char* nuid, char*& readx);

//gsoap ns1 service method-action: readkq "urn:vostrel#soapHandle#readkq"
int ns1__readkq(char* nuid, char*& readkq);

//gsoap ns1 service method-action: strtolink "urn:vostrel#soapHandle#strtolink"
int ns1__strtolink(char* url, char*& strtolink);
