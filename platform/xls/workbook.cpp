#include "platform/xls/workbook.h"

#include <QHash>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <vector>

namespace platform::xls {
namespace {

// ---- Little-endian bytes ----

void Put8(QByteArray& b, quint8 v) { b.append(char(v)); }
void Put16(QByteArray& b, quint16 v) {
  Put8(b, v & 0xFF);
  Put8(b, v >> 8);
}
void Put32(QByteArray& b, quint32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutUtf16(QByteArray& b, QStringView s) {
  for (QChar c : s) Put16(b, c.unicode());
}
void Set32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// ---- BIFF8 records ----

constexpr int kMaxRecordBody = 8224;

enum RecordId : quint16 {
  kBof = 0x0809,
  kEof = 0x000A,
  kCodepage = 0x0042,
  kWindow1 = 0x003D,
  kFont = 0x0031,
  kXf = 0x00E0,
  kStyle = 0x0293,
  kBoundSheet = 0x0085,
  kSst = 0x00FC,
  kContinue = 0x003C,
  kDimensions = 0x0200,
  kLabelSst = 0x00FD,
  kWindow2 = 0x023E,
};

void Record(QByteArray& stream, quint16 id, const QByteArray& body) {
  Q_ASSERT(body.size() <= kMaxRecordBody);
  Put16(stream, id);
  Put16(stream, quint16(body.size()));
  stream.append(body);
}

void Bof(QByteArray& stream, quint16 kind) {  // 0x0005 workbook globals, 0x0010 worksheet
  QByteArray b;
  Put16(b, 0x0600);  // BIFF8
  Put16(b, kind);
  Put16(b, 0x0DBB);  // build
  Put16(b, 0x07CC);  // year
  Put32(b, 0);       // file history
  Put32(b, 0x06);    // lowest version that can read the file
  Record(stream, kBof, b);
}

void Globals(QByteArray& stream) {
  Bof(stream, 0x0005);
  QByteArray codepage;
  Put16(codepage, 1200);  // strings are UTF-16
  Record(stream, kCodepage, codepage);

  QByteArray window;
  for (quint16 v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258}) Put16(window, v);
  Record(stream, kWindow1, window);

  // Readers expect five fonts (index 4 is never referred to); all are 10 pt Arial.
  QByteArray font;
  for (quint16 v : {200, 0, 0x7FFF, 400, 0}) Put16(font, v);  // height, flags, colour, weight, script
  for (quint8 v : {0, 0, 0, 0}) Put8(font, v);                // underline, family, charset, reserved
  Put8(font, 5);
  Put8(font, 0);  // compressed name
  font.append("Arial");
  for (int i = 0; i < 5; ++i) Record(stream, kFont, font);

  // Fifteen style formats and the one cell format that every cell uses: built-in number format 49 ("@", text),
  // so that a cell edited later keeps what is typed as text too.
  auto xf = [&](quint16 format, quint16 typeAndParent, quint8 usedAttributes) {
    QByteArray b;
    Put16(b, 0);  // font 0
    Put16(b, format);
    Put16(b, typeAndParent);
    Put8(b, 0x20);  // bottom aligned
    Put8(b, 0);
    Put8(b, 0);
    Put8(b, usedAttributes);
    Put32(b, 0);       // no borders
    Put32(b, 0);       // no fill
    Put16(b, 0x20C0);  // default pattern colours
    Record(stream, kXf, b);
  };
  xf(0, 0xFFF5, 0x00);  // the "Normal" style
  for (int i = 1; i < 15; ++i) xf(0, 0xFFF5, 0xF4);
  xf(49, 0x0001, 0x04);  // cell format, parent style 0, own number format

  QByteArray style;
  Put16(style, 0x8000);  // built-in style of format 0
  Put8(style, 0);        // "Normal"
  Put8(style, 0xFF);
  Record(stream, kStyle, style);
}

// The shared string table, split into CONTINUE records where it outgrows one record. A string's header never
// splits; where its characters go on in the next record, that record starts with the string's flags again.
class StringTable {
 public:
  explicit StringTable(QByteArray& stream) : stream_(stream) {}

  void Write(const QStringList& unique, quint32 totalRefs) {
    Put32(body_, totalRefs);
    Put32(body_, quint32(unique.size()));
    for (const QString& s : unique) Add(s);
    Flush();
  }

 private:
  void Flush() {
    Record(stream_, id_, body_);
    body_.clear();
    id_ = kContinue;
  }
  int Room() const { return kMaxRecordBody - int(body_.size()); }

  void Add(const QString& s) {
    const int n = int(s.size());
    if (Room() < 3 + (n > 0 ? 2 : 0)) Flush();
    Put16(body_, quint16(n));
    Put8(body_, 0x01);  // uncompressed UTF-16
    for (int i = 0; i < n;) {
      int room = Room() / 2;
      if (room == 0) {
        Flush();
        Put8(body_, 0x01);
        room = Room() / 2;
      }
      const int take = std::min(room, n - i);
      PutUtf16(body_, QStringView(s).mid(i, take));
      i += take;
    }
  }

  QByteArray& stream_;
  QByteArray body_;
  quint16 id_ = kSst;
};

void Sheet(QByteArray& stream, int rows, int columns, const std::vector<quint32>& cellStrings) {
  Bof(stream, 0x0010);
  QByteArray dim;
  Put32(dim, 0);
  Put32(dim, quint32(rows));
  Put16(dim, 0);
  Put16(dim, quint16(columns));
  Put16(dim, 0);
  Record(stream, kDimensions, dim);

  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      QByteArray cell;
      Put16(cell, quint16(r));
      Put16(cell, quint16(c));
      Put16(cell, 15);  // the cell format
      Put32(cell, cellStrings[size_t(r) * columns + c]);
      Record(stream, kLabelSst, cell);
    }
  }

  QByteArray window;
  Put16(window, 0x06B6);  // grid, headers, zeros, default grid colour, outline symbols, selected, shown
  Put16(window, 0);
  Put16(window, 0);
  Put32(window, 64);
  Put16(window, 0);
  Put16(window, 0);
  Put32(window, 0);
  Record(stream, kWindow2, window);
  Record(stream, kEof, {});
}

// ---- OLE2 compound file (version 3, 512-byte sectors) holding the one stream "Workbook" ----

constexpr quint32 kSector = 512;
constexpr quint32 kPerSector = kSector / 4;  // sector numbers per FAT or DIFAT sector
constexpr quint32 kHeaderDifat = 109;        // FAT sector numbers held in the header
constexpr quint32 kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;

void DirectoryEntry(QByteArray& b, const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
  QByteArray e;
  PutUtf16(e, name);
  if (!name.isEmpty()) Put16(e, 0);
  e.append(64 - e.size(), '\0');
  Put16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
  Put8(e, type);
  Put8(e, type ? 1 : 0);  // black
  Put32(e, kFree);        // left sibling
  Put32(e, kFree);        // right sibling
  Put32(e, child);
  e.append(16 + 4 + 8 + 8, '\0');  // class id, state bits, creation and modification times
  Put32(e, start);
  Put32(e, size);
  Put32(e, 0);
  b.append(e);
}

QByteArray CompoundFile(QByteArray stream) {
  // The stream is at least 4096 bytes, so it lives in ordinary sectors and the file needs no mini stream.
  if (stream.size() < 4096) stream.append(4096 - stream.size(), '\0');
  const quint32 size = quint32(stream.size());
  const quint32 streamSectors = (size + kSector - 1) / kSector;
  const quint32 dirSector = streamSectors;

  quint32 fatSectors = 1, difatSectors = 0;
  for (;;) {
    const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
    const quint32 f = (total + kPerSector - 1) / kPerSector;
    const quint32 d = f > kHeaderDifat ? (f - kHeaderDifat + kPerSector - 2) / (kPerSector - 1) : 0;
    if (f == fatSectors && d == difatSectors) break;
    fatSectors = f;
    difatSectors = d;
  }
  const quint32 firstFat = dirSector + 1, firstDifat = firstFat + fatSectors;

  std::vector<quint32> fat(size_t(fatSectors) * kPerSector, kFree);
  for (quint32 i = 0; i < streamSectors; ++i) fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
  fat[dirSector] = kEndOfChain;
  for (quint32 i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSect;
  for (quint32 i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifSect;

  QByteArray file;
  file.reserve(qsizetype(kSector) * (1 + firstDifat + difatSectors));
  file.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  file.append(16, '\0');  // class id
  Put16(file, 0x003E);
  Put16(file, 0x0003);
  Put16(file, 0xFFFE);  // little-endian
  Put16(file, 9);       // 512-byte sectors
  Put16(file, 6);       // 64-byte mini sectors
  file.append(6, '\0');
  Put32(file, 0);  // directory sectors (always 0 in version 3)
  Put32(file, fatSectors);
  Put32(file, dirSector);
  Put32(file, 0);
  Put32(file, 4096);  // mini stream cut-off
  Put32(file, kEndOfChain);
  Put32(file, 0);
  Put32(file, difatSectors ? firstDifat : kEndOfChain);
  Put32(file, difatSectors);
  for (quint32 i = 0; i < kHeaderDifat; ++i) Put32(file, i < fatSectors ? firstFat + i : kFree);

  file.append(stream);
  file.append(qsizetype(streamSectors) * kSector - size, '\0');

  DirectoryEntry(file, "Root Entry", 5, 1, kEndOfChain, 0);
  DirectoryEntry(file, "Workbook", 2, kFree, 0, size);
  DirectoryEntry(file, QString(), 0, kFree, 0, 0);
  DirectoryEntry(file, QString(), 0, kFree, 0, 0);

  for (quint32 v : fat) Put32(file, v);

  for (quint32 d = 0, next = kHeaderDifat; d < difatSectors; ++d) {
    for (quint32 i = 0; i < kPerSector - 1; ++i, ++next) Put32(file, next < fatSectors ? firstFat + next : kFree);
    Put32(file, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
  }
  return file;
}

Result Fail(Status status, const QString& message) { return Result{status, message}; }

}  // namespace

QString SheetName(const QString& wanted) {
  QString name = wanted;
  for (QChar& c : name) {
    if (QStringView(u"[]:*?/\\").contains(c)) c = u'_';
  }
  if (name.size() > 31) name.truncate(name.at(30).isHighSurrogate() ? 30 : 31);
  while (name.startsWith(u'\'')) name.remove(0, 1);
  while (name.endsWith(u'\'')) name.chop(1);
  return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

Result BuildWorkbook(const Table& table, QByteArray& bytes) {
  bytes.clear();
  const int columns = int(table.captions.size());
  if (table.rowCount + 1 > kMaxSheetRows) {
    return Fail(Status::TooManyRows,
                QStringLiteral("列表共有%1行，超过了.xls工作表在标题行之外能容纳的%2行，未写出文件。")
                    .arg(table.rowCount)
                    .arg(kMaxSheetRows - 1));
  }
  if (columns > kMaxColumns) {
    return Fail(
        Status::TooManyColumns,
        QStringLiteral("列表共有%1列，超过了.xls工作表能容纳的%2列，未写出文件。").arg(columns).arg(kMaxColumns));
  }

  // Every cell refers to one entry of the shared string table; equal texts share an entry.
  const int rows = table.rowCount + 1;
  QStringList unique;
  QHash<QString, quint32> index;
  std::vector<quint32> cellStrings;
  cellStrings.reserve(size_t(rows) * columns);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const QString text = r == 0 ? table.captions.at(c) : table.cell(r - 1, c);
      if (text.size() > kMaxCellChars) {
        return Fail(Status::CellTooLong,
                    QStringLiteral("第%1行第%2列的文字有%3个字符，超过了.xls单元格能容纳的%4个字符，未写出文件。")
                        .arg(r + 1)
                        .arg(c + 1)
                        .arg(text.size())
                        .arg(kMaxCellChars));
      }
      auto it = index.constFind(text);
      if (it == index.constEnd()) {
        it = index.insert(text, quint32(unique.size()));
        unique.append(text);
      }
      cellStrings.push_back(*it);
    }
  }

  QByteArray stream;
  Globals(stream);
  const QString name = SheetName(table.name);
  QByteArray sheetEntry;
  Put32(sheetEntry, 0);  // stream offset of the sheet, set below
  Put16(sheetEntry, 0);  // visible worksheet
  Put8(sheetEntry, quint8(name.size()));
  Put8(sheetEntry, 0x01);
  PutUtf16(sheetEntry, name);
  const qsizetype sheetOffsetAt = stream.size() + 4;
  Record(stream, kBoundSheet, sheetEntry);
  StringTable(stream).Write(unique, quint32(cellStrings.size()));
  Record(stream, kEof, {});

  Set32(stream, sheetOffsetAt, quint32(stream.size()));
  Sheet(stream, rows, columns, cellStrings);
  bytes = CompoundFile(std::move(stream));
  return {};
}

Result WriteWorkbook(const QString& path, const Table& table) {
  QByteArray bytes;
  Result built = BuildWorkbook(table, bytes);
  return built.ok() ? SaveWorkbook(path, bytes) : built;
}

Result SaveWorkbook(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // The flush is checked before the commit: a write that fails inside the buffer's flush (a full disk, a file
  // too long) would otherwise still be renamed into place.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit()) return {};
  return Fail(Status::CannotWrite, QStringLiteral("无法写入文件%1：%2").arg(path, file.errorString()));
}

}  // namespace platform::xls
