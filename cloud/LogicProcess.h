#pragma once
// The one-shot import of the logged-in kindergarten (its nursery, children, parents and staff) from the platform
// database into the local database. The login creates it on the user-interface thread and hands it to a device
// worker (station/ThreadInfoProc.h) together with the typed phone number; the worker runs the four steps in this
// order, each whatever the one before gave, and then destroys the object.
//
// Only the worker's side exists so far: the import's own body (its connections, queries and photograph
// downloads) arrives with the import's work, as a class derived from this one.
#include <QString>

class LogicProcess {
 public:
  virtual ~LogicProcess() = default;

  // Each step reports its own failures (message boxes); the worker does not use the results.
  virtual bool ImportNursery(const QString& phone) = 0;
  virtual bool ImportChildren(const QString& phone) = 0;
  virtual bool ImportParents(const QString& phone) = 0;
  virtual bool ImportTeachers(const QString& phone) = 0;
};
