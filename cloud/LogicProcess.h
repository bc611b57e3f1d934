#pragma once
// The one-shot import of the logged-in kindergarten from the platform database into the local database: the
// kindergarten's row into [wp_nursery], then the pending children, parents and staff into Tab_StudentInfo,
// Tab_FamilyInfo and Tab_TeacherInfo with their photographs from the platform's web host, each marked imported
// on the platform. It only adds and updates; its one platform write is that marking.
//
// The login creates it on the user-interface thread and hands it to a device worker (station/ThreadInfoProc.h)
// together with the typed phone number; the worker runs the four steps in this order, each whatever the one
// before gave, and then destroys the object. Each step tells its failures through the report the import was
// made with, at the moment it meets them (never while a lock is held), and returns normally; the one who started
// the import shows them.
//
// Platform work is done in remote steps, each holding the remote client's lock (theApp.m_pMySql->m_lock) only
// while it talks to the server; downloads and local writes run with no lock held. While a person is written, the
// next group's details and the next persons' photographs are fetched on the import's own threads, which all end
// before the step returns. A person's local row is written in one transaction through the import's own
// connection. The markings of a group of persons are committed together, always before a step ends or stops: a
// person written but not yet marked (the program ended in between, or the marking failed) is pending still and
// comes again at the next login as an update.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class AdoConnection;

class LogicProcess {
 public:
  // Takes one text to tell the person: the network's, "打开数据库失败", the local database's refusal of a person.
  // Called where the failure is met: by the constructor on the thread that makes the import, by the steps on
  // the worker's thread.
  using Report = std::function<void(const QString& text)>;

  // Opens the own connection; a failure is reported ("打开数据库失败") and leaves the object usable.
  explicit LogicProcess(Report report);
  virtual ~LogicProcess();
  LogicProcess(const LogicProcess&) = delete;
  LogicProcess& operator=(const LogicProcess&) = delete;

  // The import's own connection to the local database, used by the worker thread alone for the people's rows.
  bool OpenOwnConnection();

  // False only for an empty phone.
  virtual bool ImportNursery(const QString& phone);
  // False for an empty phone, a phone without a local [wp_nursery] row, a photo file that could not be made
  // or opened (the rest of that role stays pending) and a local row that could not be had; true otherwise, also
  // after a failure reported.
  virtual bool ImportChildren(const QString& phone);
  virtual bool ImportParents(const QString& phone);
  virtual bool ImportTeachers(const QString& phone);

  // What differs between the three people imports (tables, statements, columns).
  struct Role;

  // The program's request to stop, set by the worker: a people import looks at it before it begins a person (its
  // first photograph is asked for or fetched); the persons begun are written whole, the rest stay pending.
  std::shared_ptr<const std::atomic<bool>> m_stop;

  QByteArray m_photo;      // the photograph written last, as the file's bytes; empty when none was delivered
  QString m_strPhotoPath;  // the file it was fetched into
  std::unique_ptr<AdoConnection> m_pConnection;

 protected:
  // Doubles of the worker's tests: no connection is opened.
  struct WithoutConnection {};
  explicit LogicProcess(WithoutConnection);

 private:
  bool ImportPeople(const Role& role, const QString& phone);
  bool StopRequested() const { return m_stop && m_stop->load(); }
  void Tell(const QString& text) const {
    if (m_report) m_report(text);
  }
  void Tell(const QStringList& texts) const {
    for (const QString& text : texts) Tell(text);
  }
  void TellUnreachable() const;

  Report m_report;
};
