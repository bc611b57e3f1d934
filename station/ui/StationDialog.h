#pragma once
// What the two station dialogs share, the handover dialog (326) and the staff attendance dialog (329): one of
// each at most, held in theApp and owned by the top-level frame; their own connection to the local database;
// the one-second timer whose tick reads the card reader once and then polls the platform once; one placement
// of a card is one event; a tick never starts inside another, and an end asked for during a tick waits for it;
// the refresh of the active history window. A Kind holds what differs. What an event does is its rule's
// (HandoverRule, AttendanceRule), to which the dialog is the view.
//
// The platform's call runs on its poll's own thread (PlatformProxy); a tick handles the notices of the call that
// has ended and then starts the next one; the answer of a call still under way when the dialog closes goes to
// the log, not to the next dialog. Everything else runs on the user-interface thread.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ui/Picture.h"
#include "platform/ado/adoconn.h"
#include "platform/ui/dialog.h"
#include "station/CardReading.h"
#include "station/StationTables.h"

class PlatformProxy;

class CStationDialog : public platform::CDialog {
 public:
  static constexpr platform::UINT_PTR kReadTimer = 1;
  static constexpr platform::UINT kReadIntervalMs = 1000;

  struct Kind {
    int dialogId;
    const char16_t* caption;
    int statusText;
    std::vector<int> readOnlyEdits;
    std::vector<int> photoFrames;  // repainted by drawPhotos
    platform::UINT cardRead, drawPhotos, pollCard, pollRemote;
    bool logReads;  // the handover logs each read step, the attendance nothing
    PlatformProxy** proxy;
    platform::UINT showLatest;  // to the active history window
  };

  // Tests: where the active view comes from instead of the main frame's active child (none: the main frame's
  // again). Without an active view nothing is sent.
  using ActiveViewSource = std::function<platform::CWnd*()>;
  static void SetActiveViewSource(ActiveViewSource source);

  ~CStationDialog() override;

  // One card read; 1 after a good read, 0 when a step failed.
  int ReadCard();
  // The tick's platform poll: the notices of the call that has ended, then the next call; returns 1.
  int PollRemote();
  virtual bool ProcessCard(QString cardText) = 0;
  virtual bool ProcessRemoteItem(const QString& item) = 0;
  // Ends the dialog, or asks the running tick to end it when it is done.
  void End();

 protected:
  CStationDialog(const Kind& kind, QWidget* parent);

  // Opens `Dlg` in `slot`, or brings the open one to the front; null when its template could not be built.
  template <class Dlg>
  static Dlg* OpenOne(Dlg*& slot, QWidget* parent) {
    if (slot) {
      slot->Raise();
      return slot;
    }
    auto* dlg = new Dlg(parent);
    if (!dlg->Create()) {
      delete dlg;
      return nullptr;
    }
    slot = dlg;
    dlg->Start();
    return dlg;
  }
  // theApp's pointer to this dialog is cleared.
  virtual void Forget() = 0;

  bool OnInitDialog() override;
  void OnTimer(platform::UINT_PTR id) override;
  void OnOK() override {}  // Enter must not end the dialog's work
  void OnCancel() override { End(); }
  void PostNcDestroy() override;

  // Shows `photo` in `picture`, or empties the frame when there is none.
  void ShowPhoto(CPicture& picture, const QByteArray& photo);
  void EmptyPerson(std::initializer_list<int> edits, CPicture& picture);
  // The station's tables on the shared connection; their database errors go to DatabaseError.
  StationTables SharedTables();
  void ShowLatest(const QString& source);
  // A box with the database's `description` for a card event; a level-2 log line with the notice for a
  // platform notice, after which the next notice follows.
  void DatabaseError(const QString& description);
  void Raise();
  void Start();

  const Kind& m_kind;
  std::unique_ptr<AdoConnection> m_pConnection;  // the dialog's own connection, opened when it opens
  QString m_strCardText;

 private:
  void OpenOwnConnection();

  QString m_strCardKey;    // CardKeyA, read when the dialog opens
  QString m_strNurseryId;  // the platform's id of the logged-in kindergarten; looked up each tick until found
  // The card whose placement was processed last: a card lying on the reader is one event, however many ticks
  // read it; it counts again after a tick without a card or with another card.
  std::optional<QString> m_lastCard;
  // A box of an event runs a message loop that delivers timer ticks: such a tick is skipped, and an end asked
  // for meanwhile waits for the running tick.
  bool m_bInTick = false;
  bool m_bEndAsked = false;
  // The platform's notice being handled: its database errors are logged with it instead of shown, since a box
  // for each of many notices would keep the cards waiting.
  std::optional<QString> m_remoteItem;
};
