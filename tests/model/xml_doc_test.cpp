// The markup parser: what it accepts, each problem's text, the element table and its links.
#include <gtest/gtest.h>

#include "core/TovraneApp.h"
#include "core/XmlDoc.h"
#include "tests/testmain/printers.h"

namespace {

struct ParseCase {
  const char* text;
  bool ok;
  const char* error;
};

// An offset is the place of the "<" that opens the tag or section at fault. Elements left open are
// listed from the innermost outwards: "<a><b>" names b at 3 before a at 0. A wrong end tag still
// closes the innermost open element, so in "<a><b></a>" the "</a>" at 6 ends b, and only a is then
// reported as not ended. Extra roots give one text, however many follow.
const ParseCase kCases[] = {
    // Accepted constructs.
    {"<a/>", true, ""},
    {"<a></a>", true, ""},
    {"<a x=\"1\" y='2'>t</a>", true, ""},
    {"<a\tx\n=\r'1' \n/>", true, ""},  // all four blanks, around "=" too
    {"<a x=\"it's > here\"/>", true, ""},
    {"<?xml version=\"1.0\"?><a/>", true, ""},
    {"<!-- a <b> --><a><!----></a>", true, ""},
    {"<a><![CDATA[<b></c> ]] ]]></a>", true, ""},
    {"<!DOCTYPE a><a/>", true, ""},
    {"<!DOCTYPE a[<!ELEMENT a ANY><!ATTLIST a x CDATA \"]>\">]><a/>", true, ""},  // name ends at "["
    {"<!DOCTYPE a [ ]><a/>", true, ""},
    {"text <a>more > text</a> after", true, ""},
    {"<a/></a>", false, "No start tag for end tag 'a' at offset 4"},
    // Names end at "=", "/", "[", "]": what follows is then read as the rest of the tag.
    {"<a=\"1\"/>", false, "Incorrect tag at offset 0"},
    {"<a]>", false, "Incorrect tag at offset 0"},
    {"<a[>", false, "Incorrect tag at offset 0"},
    {"<r><a/b></r>", false, "Incorrect tag at offset 3"},
    // Each problem of the table.
    {"", false, "Empty document"},
    {"just text", false, "No root element"},
    {"<!-- only --><?pi?>", false, "No root element"},
    {"<a/><b/>", false, "Root element has sibling"},
    {"<a/><b/><c/>", false, "Root element has sibling"},
    {"<a></b>", false, "End tag 'b' at offset 3 does not match start tag 'a' at offset 0"},
    {"<a><b>", false, "Element 'b' at offset 3 not ended Element 'a' at offset 0 not ended"},
    {"<a>< b/></a>", false, "Incorrect tag name character at offset 3"},
    {"<>", false, "Incorrect tag name character at offset 0"},
    {"<a></ a>", false, "Incorrect tag name character at offset 3"},
    {"<a><!x></a>", false, "Incorrect ! tag at offset 3"},
    {"<a><!DOCTYPEa></a>", false, "Incorrect ! tag at offset 3"},
    {"<a><!-x--></a>", false, "Incorrect comment tag at offset 3"},
    {"<a x></a>", false, "Incorrect tag at offset 0"},
    {"<a x=1></a>", false, "Incorrect tag at offset 0"},
    {"<a/ ></a>", false, "Incorrect tag at offset 0"},
    {"<a></a b>", false, "Incorrect tag at offset 3"},
    {"<a x='1", false, "Element tag at offset 0 unterminated"},
    {"<a><b", false, "Element tag at offset 3 unterminated"},
    {"<a/><", false, "Element tag at offset 4 unterminated"},
    {"<a></a", false, "Element end tag at offset 3 unterminated"},
    {"<a></", false, "Element end tag at offset 3 unterminated"},
    {"<a><![CDATA[x]]</a>", false, "CDATA Section at offset 3 unterminated"},
    {"<a><![CDA", false, "CDATA Section at offset 3 unterminated"},
    {"<?xml <a/>", false, "Processing instruction at offset 0 unterminated"},
    {"<a><!-- x -></a>", false, "Comment at offset 3 unterminated"},
    {"<a><!-", false, "Comment at offset 3 unterminated"},
    {"<!DOCTYPE a [ <a/>", false, "Doctype at offset 0 unterminated"},
    {"<!DOCTYPE", false, "Doctype at offset 0 unterminated"},
    // Problems of nesting go on being read, each adding its text after a blank.
    {"</x>", false, "No start tag for end tag 'x' at offset 0 No root element"},
    {"<a><b></a>", false,
     "End tag 'a' at offset 6 does not match start tag 'b' at offset 3 Element 'a' at offset 0 not ended"},
    {"<a/><b></c>", false, "Root element has sibling End tag 'c' at offset 7 does not match start tag 'b' at offset 4"},
    // A problem of syntax ends the reading: the open element is not reported as well.
    {"<a><b x=>", false, "Incorrect tag at offset 3"},
    // Names compare exactly without the case flag.
    {"<a></A>", false, "End tag 'A' at offset 3 does not match start tag 'a' at offset 0"},
};

class MarkupParse : public ::testing::TestWithParam<ParseCase> {};

// The problem text is compared whole, so an accepted row must leave it empty and a rejected row
// must not gain a second message.
TEST_P(MarkupParse, ResultAndProblems) {
  CXmlDoc doc;
  doc.m_strDoc = QString::fromUtf8(GetParam().text);
  EXPECT_EQ(doc.Parse(), GetParam().ok);
  EXPECT_EQ(doc.m_strError.toStdString(), GetParam().error);
}

// Several rows share one problem text and the accepted ones share one word; the index keeps the
// test names unique, which the framework requires.
INSTANTIATE_TEST_SUITE_P(Xml, MarkupParse, ::testing::ValuesIn(kCases), [](const auto& info) {
  return testsupport::ParamName(info.param.ok ? "Accepted" : info.param.error) + '_' + std::to_string(info.index);
});

TEST(MarkupParser, CaseFlagComparesOnlyAsciiLettersWithoutCase) {
  struct {
    // The pairs differ in letter case, or in case beside a hyphen and a digit; the third differs
    // in a letter outside ASCII, so it stays a mismatch. The last checks that a name which merely
    // begins like the other does not match.
    const char* text;
    bool ok;
  } cases[] = {{"<Item></iTEM>", true}, {"<a-Z9></A-z9>", true}, {"<É></é>", false}, {"<ab></abc>", false}};
  for (const auto& c : cases) {
    CXmlDoc doc;
    // The flag has to be in place before Parse, which compares the names while reading.
    doc.m_nFlags = CXmlDoc::kIgnoreCase;
    doc.m_strDoc = QString::fromUtf8(c.text);
    EXPECT_EQ(doc.Parse(), c.ok) << c.text;
  }
}

TEST(MarkupParser, RecordsPlacesFlagsAndLinksOfANestedDocument) {
  CXmlDoc doc;
  // Positions count QString characters, not UTF-8 bytes: the Chinese character takes the single
  // place 27, so e starts at 28 and the whole text is 36 long.
  doc.m_strDoc = QString::fromUtf8("<a><b/><c x='1'><d></d></c>中<e/></a>");
  ASSERT_TRUE(doc.Parse()) << doc.m_strError.toStdString();
  // Record 0 stands for the document itself, followed by the five elements in the order of their
  // start tags. As 0 can be neither a child nor a sibling, a link of 0 means there is none.
  ASSERT_EQ(doc.ElementCount(), 6);
  struct Expected {
    int start, length, flags, parent, child, next;
  };
  // The next link skips descendants: c is record 3 and its child d takes record 4, so c links to
  // 5. The length of c runs from its start tag at 7 through its end tag, 20 characters in all.
  const Expected expected[] = {
      {0, 36, 0, 0, 1, 0},                       // the document
      {0, 36, 0, 0, 2, 0},                       // a
      {3, 4, CXmlDoc::kEmptyElement, 1, 0, 3},   // b
      {7, 20, 0, 1, 4, 5},                       // c
      {16, 7, 0, 3, 0, 0},                       // d
      {28, 4, CXmlDoc::kEmptyElement, 1, 0, 0},  // e, after a character outside ASCII
  };
  for (int i = 0; i < doc.ElementCount(); ++i) {
    const CXmlDoc::ElemPos& e = doc.Element(i);
    EXPECT_EQ(e.nStart, expected[i].start) << i;
    EXPECT_EQ(e.nLength, expected[i].length) << i;
    EXPECT_EQ(e.nFlags, expected[i].flags) << i;
    EXPECT_EQ(e.iElemParent, expected[i].parent) << i;
    EXPECT_EQ(e.iElemChild, expected[i].child) << i;
    EXPECT_EQ(e.iElemNext, expected[i].next) << i;
  }
}

TEST(MarkupParser, ElementNotEndedReachesTheEndOfTheText) {
  CXmlDoc doc;
  doc.m_strDoc = QStringLiteral("<a><b/>xyz");
  EXPECT_FALSE(doc.Parse());
  ASSERT_EQ(doc.ElementCount(), 3);
  // The open element is measured to the end of the text: 3 for its tag, 4 for b and 3 for the
  // loose characters make 10.
  EXPECT_EQ(doc.Element(1).nLength, 10);
  EXPECT_EQ(doc.Element(1).nFlags, CXmlDoc::kNotEnded);
}

TEST(MarkupParser, TableGrowsPastItsFirstAllocationAndItsFirstSegment) {
  constexpr int kElements = 70000;
  QString text = QStringLiteral("<r>");
  // Counting from 1 adds 69999 children, which with r makes kElements; the document's own record
  // brings the table to 70001.
  for (int i = 1; i < kElements; ++i) text += QStringLiteral("<e/>");
  text += QStringLiteral("</r>");
  CXmlDoc doc;
  doc.m_strDoc = text;
  ASSERT_TRUE(doc.Parse()) << doc.m_strError.toStdString();
  ASSERT_EQ(doc.ElementCount(), kElements + 1);
  // The text has 280003 characters, so this bound is 4375 + 8 = 4383 records, far below the 70001
  // needed. Passing it shows that the table grew during the parse.
  EXPECT_GT(doc.Capacity(), int(text.size() / 64) + 8);
  EXPECT_GE(doc.Capacity(), kElements + 1);
  // Every child links to the next across the segment boundary; the last one is the end of the list.
  int record = doc.Element(1).iElemChild, children = 0;
  // The expected start moves on by 4 with each child, from 3 to 7 and so on, so a link that leads
  // back to an earlier record fails at once instead of looping for ever.
  for (int previous = 1; record; previous = record, record = doc.Element(record).iElemNext, ++children) {
    ASSERT_EQ(doc.Element(record).iElemParent, 1);
    ASSERT_EQ(doc.Element(record).nStart, 3 + 4 * children) << previous;
  }
  EXPECT_EQ(children, kElements - 1);
  // Children occupy records 2 to 70000, and record k starts at 3 + 4 * (k - 2).
  EXPECT_EQ(doc.Element(kElements).nStart, 3 + 4 * (kElements - 2));
  // A second parse starts from a fresh table.
  doc.m_strDoc = QStringLiteral("<x/>");
  EXPECT_TRUE(doc.Parse());
  EXPECT_EQ(doc.ElementCount(), 2);
  // The same sum for a text of 4 characters gives 0 + 8, so nothing of the large table's capacity
  // is carried over.
  EXPECT_EQ(doc.Capacity(), 8);
}

// The expectations hold only while no other test in the process gives the shared object a text to
// parse; the tests above use their own documents.
TEST(MarkupParser, ApplicationObjectHoldsTheParseOfAnEmptyText) {
  EXPECT_TRUE(theApp.m_xmlDoc.m_strDoc.isEmpty());
  // Even an empty text leaves the document's record, hence a count of 1 beside the problem text.
  EXPECT_EQ(theApp.m_xmlDoc.m_strError, "Empty document");
  EXPECT_EQ(theApp.m_xmlDoc.ElementCount(), 1);
}

}  // namespace
