#include "cloud/LogicProcess.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/PlatformServer.h"
#include "core/FolderDateHelpers.h"
#include "core/HttpDownload.h"
#include "core/MySQLConn.h"
#include "core/StationSettings.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"
#include "platform/clock.h"
#include "platform/codepage.h"

namespace {

// Persons handled together on the platform: their details are read in one remote step and their markings
// committed in one transaction, so that a long import does not wait for the server twice per person.
constexpr size_t kPersonGroup = 50;

// The import's turns on the one remote client. Each turn takes the client's lock for itself and releases it at
// its end; between turns the connection stays open, so that a run of steps does not connect for each. A turn
// that finds the client connected by someone else in between, or the connection gone (the network went; the
// client's own reconnection failed or made a new one), connects anew, so that a platform lost during the import
// is told as a failed connection; the last turn's connection is closed, under the lock, when the link goes.
class PlatformLink {
 public:
  PlatformLink() = default;
  PlatformLink(const PlatformLink&) = delete;
  PlatformLink& operator=(const PlatformLink&) = delete;
  ~PlatformLink() {
    MySQLConn* conn = theApp.m_pMySql.get();
    if (!conn || m_threadId == 0) return;
    std::lock_guard lock(conn->m_lock);
    if (mysql_thread_id(&conn->m_mysql) == m_threadId) {
      conn->FreeResult();
      mysql_close(&conn->m_mysql);
    }
  }

  // Runs `work` on the connected client under its lock; false, with `work` not run, when no connection could be
  // made. The caller reports it afterwards, with no lock held.
  bool Step(const std::function<void(MySQLConn&)>& work) {
    MySQLConn* conn = theApp.m_pMySql.get();
    if (!conn) return false;
    std::lock_guard lock(conn->m_lock);
    if (m_threadId == 0 || mysql_ping(&conn->m_mysql) != 0 || mysql_thread_id(&conn->m_mysql) != m_threadId) {
      m_threadId = 0;
      if (!ConnectPlatform(*conn, PlatformServer::Of(theApp))) return false;
      m_threadId = mysql_thread_id(&conn->m_mysql);
    }
    conn->FreeResult();
    work(*conn);
    conn->FreeResult();
    return true;
  }

 private:
  unsigned long m_threadId = 0;  // the server's id of the connection this link left open; 0: none
};

QString Field(const MySQLConn& conn, int row, const char* name) {
  const char* value = conn.GetField(row, name);
  return value ? platform::FromAnsi(value) : QString();
}

// Sets `del` to 1 on the entries that `statement` selects, once per set of values, in one transaction. A statement
// that fails (a trigger may refuse a row) leaves its entries pending and the others go on; a failed commit is
// rolled back, leaving them all pending.
void MarkImported(MySQLConn& conn, const char* statement, const std::vector<std::vector<std::string>>& valueSets) {
  mysql_autocommit(&conn.m_mysql, 0);
  conn.QueryEach(statement, valueSets, nullptr);
  if (mysql_commit(&conn.m_mysql) != 0) {
    mysql_rollback(&conn.m_mysql);
    SuperLog::Write(2, QStringLiteral("平台导入标记提交失败，已回滚。"));
  }
  mysql_autocommit(&conn.m_mysql, 1);
}

// The local [wp_nursery] rows of the phone, through the shared connection. False when the query failed, with
// the texts that say why in `errors`; `lastId` is the trimmed id of the last row, empty without a row.
bool LocalNursery(const QString& phone, int* count, QString* lastId, QStringList* errors) {
  const AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery("select * from [wp_nursery] where nuid = ?", {phone});
  *errors = rs->Errors();
  if (!rs->IsOpen()) return false;
  *count = 0;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    ++*count;
    if (lastId) *lastId = rs->GetCollect("id").toString().trimmed();
  }
  rs->Close();
  return true;
}

}  // namespace

// What differs between the three people imports.
struct LogicProcess::Role {
  const char* name;      // for the log
  const char* roleId;    // wp_activedata.roleid
  const char* pending;   // the pending entries: (roleid, kindergarten id) -> rows with `usrid`
  const char* detail;    // one row per photograph of the person: (kindergarten id, usrid) or (usrid)
  bool detailByNursery;  // the detail statement takes the kindergarten id first
  const char* imgurl;    // the detail's photograph column
  const char* filePrefix;
  const char* table;
  const char* photoColumn;
  // A local column and where its value comes from: a detail column, or `constant`; "sex" becomes "男" or "女".
  struct Column {
    const char* name;
    const char* field;
    const char* constant;
    bool onUpdate;  // written on an existing row too, not only on a new one
  };
  std::vector<Column> columns;
};

namespace {

using Column = LogicProcess::Role::Column;

const char kPendingByNursery[] = "select * from wp_activedata where roleid = ? and del = 0 and nuid = ?";

// Marking a person marks that user's entries of the role imported, so a user pending in two roles comes in as both.
const char kMarkPerson[] = "update wp_activedata set del = 1 where usrid = ? and roleid = ?";
const char kMarkNursery[] = "update wp_activedata set del = 1 where nuid = ?";

const LogicProcess::Role kChildren{
    "幼儿",
    "600",
    kPendingByNursery,
    "select wp_user.id as id, wp_user.fullname as fullname, wp_user.sex as sex, wp_user.year as year, "
    "wp_user.relation as relation, wp_imgurl.imgurl as baby_imgurl "
    "from wp_baby_nursery, wp_user, wp_imgurl, wp_family_baby "
    "where wp_baby_nursery.nu_id = ? and wp_baby_nursery.baby_id = wp_user.id and wp_user.id = wp_family_baby.baby_id "
    "and wp_family_baby.family_id = wp_imgurl.user_id and wp_imgurl.baby_id = 1 and wp_user.id = ?",
    true,
    "baby_imgurl",
    "baby",
    "Tab_StudentInfo",
    "StuImage",
    {{"UserID", "id", nullptr, true},
     {"StuNo", "id", nullptr, true},
     {"StuName", "fullname", nullptr, true},
     {"StuSex", "sex", nullptr, true},
     {"StuYear", "year", nullptr, true},
     {"Gradecode", nullptr, "01", false},
     {"Classcode", nullptr, "0101", false},
     {"StuStates", nullptr, "1", false}}};

const LogicProcess::Role kParents{
    "家长",
    "300",
    kPendingByNursery,
    "select wp_user.id as id, wp_user.fullname as fullname, wp_user.sex as sex, wp_user.year as year, "
    "wp_user.tel as tel, wp_user.relation as relation, wp_baby_nursery.baby_id as babyid, "
    "wp_imgurl.imgurl as family_imgurl "
    "from wp_baby_nursery, wp_user, wp_imgurl, wp_family_baby "
    "where wp_baby_nursery.nu_id = ? and wp_user.id = wp_family_baby.family_id "
    "and wp_family_baby.baby_id = wp_baby_nursery.baby_id and wp_user.id = wp_imgurl.user_id "
    "and wp_imgurl.baby_id = 0 and wp_user.id = ?",
    true,
    "family_imgurl",
    "family",
    "Tab_FamilyInfo",
    "fImage",
    {{"UserID", "id", nullptr, true},
     {"FamilyNo", "id", nullptr, true},
     {"StuNo", "babyid", nullptr, true},
     {"fName", "fullname", nullptr, true},
     {"fSex", "sex", nullptr, true},
     {"fChengHu", "relation", nullptr, true},
     {"fTel", "tel", nullptr, true},
     {"States", nullptr, "1", true}}};

const LogicProcess::Role kStaff{
    "教师",
    "200",
    "select * from wp_activedata, wp_teacher_nursery where wp_activedata.usrid = wp_teacher_nursery.teacher_id "
    "and wp_activedata.roleid = ? and wp_activedata.del = 0 and wp_teacher_nursery.nu_id = ?",
    "select wp_user.id as id, wp_user.fullname as fullname, wp_user.sex as sex, wp_user.year as year, "
    "wp_user.tel as tel, wp_imgurl.imgurl as teacher_imgurl from wp_user, wp_imgurl "
    "where wp_imgurl.baby_id = 2 and wp_imgurl.user_id = wp_user.id and wp_user.id = ?",
    false,
    "teacher_imgurl",
    "teacher",
    "Tab_TeacherInfo",
    "wkImage",
    {{"wkNo", "id", nullptr, false},
     {"UserID", "id", nullptr, true},
     {"wkName", "fullname", nullptr, true},
     {"wkSex", "sex", nullptr, true},
     {"wkYear", "year", nullptr, true},
     {"wkTel", "tel", nullptr, true},
     {"GradeCode", nullptr, "01", false},
     {"ClassCode", nullptr, "0101", false},
     {"State", nullptr, "1", true}}};

// A photograph's download, bounded so that the exit routine's wait for the downloads under way stays within
// kImportStepBound.
HttpDownloadLimits PhotoLimits() {
  HttpDownloadLimits limits = PhotoDownloadLimits();
  limits.connect = limits.stall = std::chrono::seconds(5);
  limits.total = std::chrono::seconds(15);
  return limits;
}

// The import's photograph threads, and how many photographs are asked for ahead of the person being written. The
// queue is deep enough that the threads do not wait for the writes, which stall now and then for a checkpoint of
// the database, nor for the next group's details; the threads are few, as a web host that answers one request
// at a time answers two side by side no faster.
constexpr size_t kPhotoFetchers = 2;
constexpr size_t kPhotosAhead = 16;

enum class Photo { Delivered, NotDelivered, NoFile, NotFetched };
struct FetchedPhoto {
  Photo kind = Photo::NotDelivered;
  QByteArray bytes;  // the file's bytes when delivered
  QString path;      // the file it was fetched into
};

// Fetches one photograph into "pic/" of the program folder under the second's name. Its bytes are taken from the
// file this download wrote, never from a file that another download put under the same name.
FetchedPhoto FetchPhoto(const QString& address, const char* filePrefix, const HttpDownloadLimits& limits) {
  FetchedPhoto photo;
  const QDateTime now = platform::Now();
  const QString stamp = QStringLiteral("%1%2%3%4%5%6")
                            .arg(now.date().year())
                            .arg(now.date().month())
                            .arg(now.date().day())
                            .arg(now.time().hour())
                            .arg(now.time().minute())
                            .arg(now.time().second());
  photo.path = GetEscapedAppFolder() + "pic/" + filePrefix + stamp + ".jpg";
  HttpDownloadFailure failure = HttpDownloadFailure::None;
  QByteArray bytes;
  if (!HttpDownloadToFile(address, photo.path, limits, &failure, &bytes)) {
    if (failure == HttpDownloadFailure::LocalFile) {
      photo.kind = Photo::NoFile;
    } else {
      SuperLog::Write(2, QStringLiteral("照片下载失败：%1").arg(address));
    }
    return photo;
  }
  // An error page sent with a success status is no photograph.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  if (!QImageReader(&buffer).canRead()) {
    SuperLog::Write(2, QStringLiteral("照片不是图片：%1").arg(address));
    return photo;
  }
  photo.kind = Photo::Delivered;
  photo.bytes = bytes;
  return photo;
}

// The import's own threads for the photographs, asked in order through one queue; each answer comes as a future.
// They live as long as one people import, not one photograph: a thread started for each photograph cost as much
// as its download. A stop is looked at when a person's first photograph is taken from the queue: from there on
// nothing more is fetched (answered NotFetched), so a stop waits for the downloads under way, not for the queue,
// and every person whose first photograph was fetched has the rest of them fetched too. The same holds for the
// queue left when the import ends early.
class PhotoFetchers {
 public:
  PhotoFetchers(size_t count, const char* filePrefix, const HttpDownloadLimits& limits,
                std::function<bool()> stopRequested)
      : m_filePrefix(filePrefix), m_limits(limits), m_stopRequested(std::move(stopRequested)) {
    for (size_t i = 0; i < count; ++i) m_threads.emplace_back([this] { Run(); });
  }
  ~PhotoFetchers() {
    {
      std::lock_guard lock(m_mutex);
      m_ending = m_stopped = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }
  PhotoFetchers(const PhotoFetchers&) = delete;
  PhotoFetchers& operator=(const PhotoFetchers&) = delete;

  std::future<FetchedPhoto> Fetch(const QString& address, bool startsPerson) {
    Job job{address, startsPerson, {}};
    std::future<FetchedPhoto> answer = job.answer.get_future();
    {
      std::lock_guard lock(m_mutex);
      m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return answer;
  }

 private:
  struct Job {
    QString address;
    bool startsPerson;
    std::promise<FetchedPhoto> answer;
  };

  void Run() {
    for (;;) {
      Job job;
      bool fetch = false;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_ending || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (job.startsPerson && !m_stopped) m_stopped = m_stopRequested();
        fetch = !m_stopped;
      }
      if (!fetch) {
        job.answer.set_value({Photo::NotFetched, {}, {}});
        continue;
      }
      job.answer.set_value(FetchPhoto(job.address, m_filePrefix, m_limits));
    }
  }

  const char* const m_filePrefix;
  const HttpDownloadLimits m_limits;
  const std::function<bool()> m_stopRequested;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_jobs;
  bool m_ending = false;
  bool m_stopped = false;  // a stop was seen, or the import ends: nothing more is fetched
  std::vector<std::thread> m_threads;
};

}  // namespace

LogicProcess::LogicProcess(Report report) : m_report(std::move(report)) { OpenOwnConnection(); }

LogicProcess::LogicProcess(WithoutConnection) {}

LogicProcess::~LogicProcess() = default;

bool LogicProcess::OpenOwnConnection() {
  m_pConnection = std::make_unique<AdoConnection>();
  if (m_pConnection->Open(ADOConn::ConnectionString())) return true;
  Tell(QStringLiteral("打开数据库失败"));
  return false;
}

void LogicProcess::TellUnreachable() const { Tell(QString::fromUtf16(kPlatformUnreachableText)); }

bool LogicProcess::ImportNursery(const QString& phone) {
  if (phone.isEmpty()) return false;
  int known = 0;
  QStringList errors;
  const bool asked = LocalNursery(phone, &known, nullptr, &errors);
  Tell(errors);
  if (!asked || known > 0) return true;

  const std::string ansiPhone = platform::ToAnsi(phone);
  PlatformLink link;
  int entries = 0;
  QString firstDel;
  if (!link.Step([&](MySQLConn& conn) {
        entries = conn.Query(
            "select wp_activedata.tabname, wp_activedata.nuid, wp_activedata.usrid, wp_activedata.del "
            "from wp_activedata, wp_user where wp_activedata.usrid = wp_user.id and wp_user.tel = ?",
            {ansiPhone});
        firstDel = Field(conn, 0, "del");
      })) {
    TellUnreachable();
    return true;
  }
  if (entries == 0 || firstDel != QLatin1String("0")) {
    SuperLog::Write(1, entries == 0 ? QStringLiteral("平台账号%1没有待导入的记录，幼儿园未导入。").arg(phone)
                                    : QStringLiteral("平台账号%1的第一条记录已导入过，幼儿园未导入。").arg(phone));
    return true;
  }

  // The rows are read into memory and the step closed before they are inserted: the insert's box is never shown
  // under the remote lock.
  struct NurseryRow {
    QString id, nuid, title;
  };
  std::vector<NurseryRow> rows;
  if (!link.Step([&](MySQLConn& conn) {
        const int count = conn.Query("select id, nuid, title from wp_nursery where nuid = ?", {ansiPhone});
        for (int i = 0; i < count; ++i)
          rows.push_back({Field(conn, i, "id"), Field(conn, i, "nuid"), Field(conn, i, "title")});
      })) {
    TellUnreachable();
    return true;
  }
  for (const NurseryRow& row : rows) {
    const AdoResult stored = theApp.m_adoConn->RunSql("insert into [wp_nursery] (id, nuid, title) values (?, ?, ?)",
                                                      {row.id, row.nuid, row.title});
    Tell(stored.errors);
    if (!stored) continue;  // that row is not marked
    if (!link.Step([&](MySQLConn& conn) { MarkImported(conn, kMarkNursery, {{ansiPhone}}); })) TellUnreachable();
  }
  return true;
}

bool LogicProcess::ImportChildren(const QString& phone) { return ImportPeople(kChildren, phone); }
bool LogicProcess::ImportParents(const QString& phone) { return ImportPeople(kParents, phone); }
bool LogicProcess::ImportTeachers(const QString& phone) { return ImportPeople(kStaff, phone); }

bool LogicProcess::ImportPeople(const Role& role, const QString& phone) {
  if (phone.isEmpty()) return false;
  int known = 0;
  QString nurseryId;
  QStringList errors;
  if (!LocalNursery(phone, &known, &nurseryId, &errors)) {
    Tell(errors);
    return true;
  }
  // Without the kindergarten's row no query runs: an empty id could match empty or zero ids of others.
  if (known == 0) return false;
  const std::string ansiNursery = platform::ToAnsi(nurseryId);

  PlatformLink link;
  std::vector<std::string> pending;
  if (!link.Step([&](MySQLConn& conn) {
        const int count = conn.Query(role.pending, {role.roleId, ansiNursery});
        for (int i = 0; i < count; ++i)
          if (const char* id = conn.GetField(i, "usrid")) pending.emplace_back(id);
      })) {
    TellUnreachable();
    return true;
  }

  // Persons written and waiting for their marking; committed in groups and before every end.
  std::vector<std::vector<std::string>> written;
  bool reachable = true;
  const auto flush = [&] {
    if (written.empty() || !reachable) return;
    if (!link.Step([&](MySQLConn& conn) { MarkImported(conn, kMarkPerson, written); })) {
      reachable = false;
      TellUnreachable();
    }
    written.clear();
  };
  const auto end = [&](bool result) {
    flush();
    return result;
  };
  const auto localError = [&](const QString& text) {
    flush();
    Tell(text);
    return true;
  };

  // The detail rows of the persons of the group from `first`, a list for each person; none when the platform
  // could not be reached.
  using Detail = std::map<QString, QString>;
  using GroupDetails = std::vector<std::vector<Detail>>;
  const auto readDetails = [&](size_t first) -> std::optional<GroupDetails> {
    const size_t count = std::min(kPersonGroup, pending.size() - first);
    std::vector<std::vector<std::string>> valueSets;
    for (size_t i = first; i < first + count; ++i)
      valueSets.push_back(role.detailByNursery ? std::vector<std::string>{ansiNursery, pending[i]}
                                               : std::vector<std::string>{pending[i]});
    GroupDetails details(count);
    if (!link.Step([&](MySQLConn& conn) {
          conn.QueryEach(role.detail, valueSets, [&](size_t person, int rows) {
            for (int i = 0; i < rows; ++i) {
              Detail row;
              for (const char* name : {"id", "fullname", "sex", "year", "tel", "relation", "babyid", role.imgurl})
                row[name] = Field(conn, i, name);
              details[person].push_back(std::move(row));
            }
          });
        }))
      return std::nullopt;
    return details;
  };

  const QString addressPrefix =
      QStringLiteral("http://") + station_settings::Read(station_settings::kPlatformWebHost) + "/easy/";
  PhotoFetchers fetchers(kPhotoFetchers, role.filePrefix, PhotoLimits(), [this] { return StopRequested(); });

  // Each detail row is written to its person's one local row in turn; the last one's values remain. The rows are
  // read a group ahead of the photographs asked for, and those run kPhotosAhead rows ahead of the writing, across
  // the groups' bounds.
  struct Row {
    size_t person;
    Detail detail;
    bool startsPerson;
  };
  std::deque<Row> unasked;
  std::deque<std::pair<Row, std::future<FetchedPhoto>>> asked;
  size_t read = 0;  // persons whose details were read
  bool detailsFailed = false;
  std::future<std::optional<GroupDetails>> nextDetails;
  if (!pending.empty()) nextDetails = std::async(std::launch::async, readDetails, 0);
  const auto readGroup = [&] {
    if (read == pending.size() || detailsFailed) return false;
    std::optional<GroupDetails> group = nextDetails.get();
    if (!group) {
      detailsFailed = true;
      return false;
    }
    const size_t first = read;
    read += group->size();
    if (read < pending.size()) nextDetails = std::async(std::launch::async, readDetails, read);
    for (size_t person = 0; person < group->size(); ++person) {
      std::vector<Detail>& details = (*group)[person];
      for (size_t i = 0; i < details.size(); ++i) unasked.push_back({first + person, std::move(details[i]), i == 0});
    }
    return true;
  };
  // The stop request is looked at before a person's first photograph is asked for (and again by the fetchers):
  // a person begun is written whole.
  const auto askAhead = [&] {
    while (asked.size() < kPhotosAhead) {
      if (unasked.empty() && !readGroup()) return;
      if (unasked.front().startsPerson && StopRequested()) return;
      Row row = std::move(unasked.front());
      unasked.pop_front();
      std::future<FetchedPhoto> photo = fetchers.Fetch(addressPrefix + row.detail.at(role.imgurl), row.startsPerson);
      asked.emplace_back(std::move(row), std::move(photo));
    }
  };
  for (askAhead(); !asked.empty();) {
    const Row row = std::move(asked.front().first);
    FetchedPhoto photo = asked.front().second.get();
    asked.pop_front();
    if (photo.kind == Photo::NotFetched) break;  // a stop came before this person
    if (photo.kind == Photo::NoFile) return end(false);
    askAhead();
    m_photo = std::move(photo.bytes);
    m_strPhotoPath = photo.path;
    const QString id = row.detail.at("id");
    int existing = 0;
    {
      const AdoRecordsetPtr rs =
          theApp.m_adoConn->OpenQuery(QStringLiteral("select count(*) from %1 where UserID = ?").arg(role.table), {id});
      Tell(rs->Errors());
      if (!rs->IsOpen()) return end(true);
      existing = int(rs->GetCollect(0).toInt());
      rs->Close();
    }
    const AdoRecordsetPtr rs =
        m_pConnection
            ? m_pConnection->OpenRecordset(QStringLiteral("select * from %1 where UserID = ?").arg(role.table), {id})
            : AdoRecordset::Failed(NoConnectionText());
    if (!rs->IsOpen()) return localError(rs->ErrorText());
    const bool added = existing == 0;
    if (added && !rs->AddNew()) return localError(rs->ErrorText());
    for (const Column& column : role.columns) {
      if (!added && !column.onUpdate) continue;
      QString value = column.constant ? QString::fromUtf8(column.constant) : row.detail.at(column.field);
      if (QLatin1String(column.field ? column.field : "") == QLatin1String("sex"))
        value = value == QLatin1String("1") ? QStringLiteral("男") : QStringLiteral("女");
      if (!rs->PutCollect(column.name, value)) return localError(rs->ErrorText());
    }
    // A photograph that was not delivered is not stored: a new row gets none, an existing one keeps its own.
    if (!m_photo.isEmpty() && !rs->AppendChunk(role.photoColumn, m_photo)) return localError(rs->ErrorText());
    if (!rs->Update()) return localError(rs->ErrorText());
    rs->Close();
    const bool lastOfPerson =
        asked.empty() ? unasked.empty() || unasked.front().startsPerson : asked.front().first.startsPerson;
    if (lastOfPerson) {
      written.push_back({pending[row.person], role.roleId});
      if (written.size() == kPersonGroup) flush();
      if (!reachable) return true;
    }
  }
  if (detailsFailed) {
    flush();  // the persons written before the platform was lost keep their markings, if it is back
    if (reachable) TellUnreachable();
    return true;
  }
  if (StopRequested())
    SuperLog::Write(
        1, QStringLiteral("程序退出，%1导入在人员之间停止，其余留待下次登录。").arg(QString::fromUtf8(role.name)));
  return end(true);
}
