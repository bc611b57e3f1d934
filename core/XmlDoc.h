#pragma once
// CXmlDoc: a small parser of markup text (XML-like documents held as a QString) that records where each element
// lies in the text. The application object keeps one (m_xmlDoc), parsed once from an empty text when it is made;
// nothing else reads it.
//
//   CXmlDoc doc;
//   doc.m_strDoc = QStringLiteral("<a><b/></a>");
//   if (!doc.Parse()) show(doc.m_strError);       // every problem found, separated by blanks
//   doc.Element(doc.Element(0).iElemChild)         // record 0 is the document, its first child the root element
//
// Accepted: start tags with attributes (values in single or double quotes), end tags, "/>", comments, CDATA
// sections, processing instructions and a document type declaration; blanks are space, tab, line feed and
// carriage return. Element and attribute names end at a blank or at one of "=", "/", "[", "]" (and a tag at ">").
// Every offset in a problem's text is the character position of the "<" that opens the construct it names.
// A problem of syntax (an incorrect or unterminated construct) ends the parse there; problems of nesting (an end
// tag that matches nothing or another element, a second top-level element) are reported and the parse goes on.
#include <QString>
#include <memory>
#include <vector>

class CXmlDoc {
 public:
  // One element record. Links are record numbers; 0 means none (record 0 being the document itself).
  struct ElemPos {
    int nStart = 0;   // the "<" of its start tag
    int nLength = 0;  // through the ">" of its end tag or "/>"; to the end of the text when it is not ended
    int nFlags = 0;   // kEmptyElement, kNotEnded
    int iElemParent = 0;
    int iElemChild = 0;  // first child
    int iElemNext = 0;   // next sibling
  };
  static constexpr int kEmptyElement = 1;  // written as "<name/>"
  static constexpr int kNotEnded = 2;      // still open at the end of the text

  // m_nFlags: names in end tags match their start tags with the 26 ASCII letters compared without case.
  static constexpr int kIgnoreCase = 1;
  // The element table grows in segments of this many records, so that a large document never moves it whole.
  static constexpr int kSegmentRecords = 65536;

  // Parses m_strDoc: true when it is a well-formed document with exactly one root element. The element table
  // and m_strError describe the result.
  bool Parse();

  QString m_strDoc;
  QString m_strError;
  int m_nFlags = 0;

  int ElementCount() const { return m_nCount; }  // records in use, the document's own included
  const ElemPos& Element(int record) const;
  int Capacity() const { return m_nCapacity; }  // records allocated

 private:
  class Parser;
  ElemPos& At(int record);
  int NewElement();             // a zeroed record at the end of the table, growing it when full
  void Allocate(int capacity);  // makes room for `capacity` records, keeping those in use
  void AddError(const QString& text);

  std::vector<std::unique_ptr<ElemPos[]>> m_segments;  // each holds up to kSegmentRecords records
  std::vector<int> m_segmentSizes;
  int m_nCapacity = 0;
  int m_nCount = 0;
};
