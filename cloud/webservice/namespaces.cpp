// The namespace table of the web-service code, defined once for the whole program.
#include "vostrelBinding.nsmap"
