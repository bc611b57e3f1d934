#include "core/XmlDoc.h"

#include <algorithm>

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Where a name ends: a blank, one of "=", "/", "[", "]", or the ">" that ends its tag.
bool EndsName(QChar c) { return IsBlank(c) || c == u'=' || c == u'/' || c == u'[' || c == u']' || c == u'>'; }

QChar AsciiLower(QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; }

}  // namespace

// One parse of one text: a cursor, the open elements, and the document whose table and errors it fills.
class CXmlDoc::Parser {
 public:
  explicit Parser(CXmlDoc& doc) : doc_(doc), s_(doc.m_strDoc), n_(int(s_.size())) {}

  bool Run() {
    doc_.At(0).nLength = n_;
    open_.push_back({0, 0, 0, 0});
    int pos = 0;
    while (!stopped_) {
      const int lt = int(s_.indexOf(u'<', pos));
      if (lt < 0) break;
      pos = Construct(lt);
    }
    if (stopped_) return false;
    // Innermost first, as they would have been ended.
    for (; open_.size() > 1; open_.pop_back()) {
      const Open& e = open_.back();
      ElemPos& record = doc_.At(e.record);
      record.nFlags |= kNotEnded;
      record.nLength = n_ - record.nStart;
      doc_.AddError(QStringLiteral("Element '%1' at offset %2 not ended").arg(Name(e), QString::number(record.nStart)));
    }
    if (roots_ == 0) doc_.AddError(QStringLiteral("No root element"));
    return doc_.m_strError.isEmpty();
  }

 private:
  struct Open {
    int record;
    int nameStart, nameLength;
    int lastChild;
  };

  QString Name(const Open& e) const { return s_.mid(e.nameStart, e.nameLength); }
  QChar CharAt(int i) const { return i < n_ ? s_[i] : QChar(); }
  bool Starts(int i, const char16_t* text) const { return QStringView(s_).mid(i).startsWith(QStringView(text)); }
  // The rest of the text from `i` is a proper beginning of `text`: the text ends inside it.
  bool EndsWithin(int i, const char16_t* text) const { return QStringView(text).startsWith(QStringView(s_).mid(i)); }
  int SkipBlanks(int i) const {
    while (i < n_ && IsBlank(s_[i])) ++i;
    return i;
  }
  int NameEnd(int i) const {
    while (i < n_ && !EndsName(s_[i])) ++i;
    return i;
  }

  // Each of these ends the parse: nothing after the problem can be read with certainty.
  int Incorrect(const char* what, int lt) {
    doc_.AddError(QStringLiteral("Incorrect %1 at offset %2").arg(QLatin1String(what)).arg(lt));
    stopped_ = true;
    return n_;
  }
  int Unterminated(const char* kind, int lt) {
    doc_.AddError(QStringLiteral("%1 at offset %2 unterminated").arg(QLatin1String(kind)).arg(lt));
    stopped_ = true;
    return n_;
  }
  // The construct whose "<" is at `lt`; returns where the text goes on after it.
  int Construct(int lt) {
    if (lt + 1 >= n_) return Unterminated("Element tag", lt);
    const QChar c = s_[lt + 1];
    if (c == u'!') return Declaration(lt);
    if (c == u'?') return Closed(lt, u"?>", 2, "Processing instruction");
    if (c == u'/') return EndTag(lt);
    return StartTag(lt);
  }
  // A construct that runs to the first `end` after its opening of `opening` characters.
  int Closed(int lt, const char16_t* end, int opening, const char* kind) {
    const int at = int(s_.indexOf(QStringView(end), lt + opening));
    return at < 0 ? Unterminated(kind, lt) : at + int(QStringView(end).size());
  }

  int Declaration(int lt) {
    const int i = lt + 2;
    if (Starts(i, u"--")) return Closed(lt, u"-->", 4, "Comment");
    if (Starts(i, u"[CDATA[")) return Closed(lt, u"]]>", 9, "CDATA Section");
    if (Starts(i, u"DOCTYPE") && IsBlank(CharAt(i + 7))) return Doctype(lt, i + 7);
    if (i < n_ && EndsWithin(i, u"--")) return Unterminated("Comment", lt);
    if (CharAt(i) == u'-') return Incorrect("comment tag", lt);
    if (i < n_ && EndsWithin(i, u"[CDATA[")) return Unterminated("CDATA Section", lt);
    if (i < n_ && EndsWithin(i, u"DOCTYPE ")) return Unterminated("Doctype", lt);
    return Incorrect("! tag", lt);
  }

  // "<!DOCTYPE name ...>", with an internal subset in brackets and quoted texts that may hold ">".
  int Doctype(int lt, int i) {
    i = SkipBlanks(i);
    if (i >= n_) return Unterminated("Doctype", lt);
    const int nameEnd = NameEnd(i);
    if (nameEnd == i) return Incorrect("! tag", lt);
    int depth = 0;
    for (i = nameEnd; i < n_; ++i) {
      const QChar c = s_[i];
      if (c == u'"' || c == u'\'') {
        i = int(s_.indexOf(c, i + 1));
        if (i < 0) break;
      } else if (c == u'[') {
        ++depth;
      } else if (c == u']') {
        depth = std::max(0, depth - 1);
      } else if (c == u'>' && depth == 0) {
        return i + 1;
      }
    }
    return Unterminated("Doctype", lt);
  }

  int StartTag(int lt) {
    const int nameStart = lt + 1, nameEnd = NameEnd(nameStart);
    if (nameEnd == nameStart) return Incorrect("tag name character", lt);
    int i = nameEnd;
    bool empty = false;
    for (;;) {
      i = SkipBlanks(i);
      if (i >= n_) return Unterminated("Element tag", lt);
      if (s_[i] == u'>') {
        ++i;
        break;
      }
      if (s_[i] == u'/') {
        if (i + 1 >= n_) return Unterminated("Element tag", lt);
        if (s_[i + 1] != u'>') return Incorrect("tag", lt);
        i += 2;
        empty = true;
        break;
      }
      // An attribute: name = "value" or 'value'.
      const int attrEnd = NameEnd(i);
      if (attrEnd == i) return Incorrect("tag", lt);
      i = SkipBlanks(attrEnd);
      if (i >= n_) return Unterminated("Element tag", lt);
      if (s_[i] != u'=') return Incorrect("tag", lt);
      i = SkipBlanks(i + 1);
      if (i >= n_) return Unterminated("Element tag", lt);
      const QChar quote = s_[i];
      if (quote != u'"' && quote != u'\'') return Incorrect("tag", lt);
      i = int(s_.indexOf(quote, i + 1));
      if (i < 0) return Unterminated("Element tag", lt);
      ++i;
    }
    const int record = Link(lt);
    if (empty) {
      ElemPos& e = doc_.At(record);
      e.nFlags |= kEmptyElement;
      e.nLength = i - lt;
    } else {
      open_.push_back({record, nameStart, nameEnd - nameStart, 0});
    }
    return i;
  }

  // A new element under the innermost open one, after its last child.
  int Link(int lt) {
    if (open_.size() == 1 && roots_++ == 1) doc_.AddError(QStringLiteral("Root element has sibling"));
    const int record = doc_.NewElement();
    Open& parent = open_.back();
    ElemPos& e = doc_.At(record);
    e.nStart = lt;
    e.iElemParent = parent.record;
    if (parent.lastChild)
      doc_.At(parent.lastChild).iElemNext = record;
    else
      doc_.At(parent.record).iElemChild = record;
    parent.lastChild = record;
    return record;
  }

  bool SameName(const Open& e, int start, int length) const {
    if (e.nameLength != length) return false;
    const bool anyCase = doc_.m_nFlags & kIgnoreCase;
    for (int k = 0; k < length; ++k) {
      const QChar a = s_[e.nameStart + k], b = s_[start + k];
      if (a != b && !(anyCase && AsciiLower(a) == AsciiLower(b))) return false;
    }
    return true;
  }

  int EndTag(int lt) {
    const int nameStart = lt + 2, nameEnd = NameEnd(nameStart);
    if (nameStart >= n_) return Unterminated("Element end tag", lt);
    if (nameEnd == nameStart) return Incorrect("tag name character", lt);
    const int gt = SkipBlanks(nameEnd);
    if (gt >= n_) return Unterminated("Element end tag", lt);
    if (s_[gt] != u'>') return Incorrect("tag", lt);
    const QString name = s_.mid(nameStart, nameEnd - nameStart);
    if (open_.size() == 1) {
      doc_.AddError(QStringLiteral("No start tag for end tag '%1' at offset %2").arg(name).arg(lt));
      return gt + 1;
    }
    // A wrong end tag still ends the innermost element, so that one slip is reported once.
    const Open& e = open_.back();
    ElemPos& record = doc_.At(e.record);
    if (!SameName(e, nameStart, nameEnd - nameStart)) {
      doc_.AddError(QStringLiteral("End tag '%1' at offset %2 does not match start tag '%3' at offset %4")
                        .arg(name, QString::number(lt), Name(e), QString::number(record.nStart)));
    }
    record.nLength = gt + 1 - record.nStart;
    open_.pop_back();
    return gt + 1;
  }

  CXmlDoc& doc_;
  const QString& s_;
  const int n_;
  std::vector<Open> open_;  // the document, then the open elements, innermost last
  int roots_ = 0;
  bool stopped_ = false;
};

bool CXmlDoc::Parse() {
  m_strError.clear();
  m_segments.clear();
  m_segmentSizes.clear();
  m_nCapacity = m_nCount = 0;
  Allocate(int(m_strDoc.size() / 64) + 8);
  NewElement();  // record 0, the document
  if (m_strDoc.isEmpty()) {
    AddError(QStringLiteral("Empty document"));
    return false;
  }
  return Parser(*this).Run();
}

const CXmlDoc::ElemPos& CXmlDoc::Element(int record) const {
  return m_segments[size_t(record / kSegmentRecords)][record % kSegmentRecords];
}

CXmlDoc::ElemPos& CXmlDoc::At(int record) {
  return m_segments[size_t(record / kSegmentRecords)][record % kSegmentRecords];
}

int CXmlDoc::NewElement() {
  if (m_nCount == m_nCapacity) Allocate(m_nCapacity * 2);
  At(m_nCount) = ElemPos{};
  return m_nCount++;
}

void CXmlDoc::Allocate(int capacity) {
  // Full segments stay where they are; only the last, partly used one is moved into a larger one.
  for (int s = 0; s * kSegmentRecords < capacity; ++s) {
    const int size = std::min(kSegmentRecords, capacity - s * kSegmentRecords);
    if (size_t(s) < m_segments.size() && m_segmentSizes[size_t(s)] >= size) continue;
    auto segment = std::make_unique<ElemPos[]>(size_t(size));
    if (size_t(s) < m_segments.size()) {
      std::copy_n(m_segments[size_t(s)].get(), m_segmentSizes[size_t(s)], segment.get());
      m_segments[size_t(s)] = std::move(segment);
      m_segmentSizes[size_t(s)] = size;
    } else {
      m_segments.push_back(std::move(segment));
      m_segmentSizes.push_back(size);
    }
  }
  m_nCapacity = std::max(m_nCapacity, capacity);
}

void CXmlDoc::AddError(const QString& text) {
  if (!m_strError.isEmpty()) m_strError += u' ';
  m_strError += text;
}
