// The parameter sheet beside the main window's live views: four pages as tabs. The pages are
// created with the sheet, so a link result can reach a page whose tab was never opened.
#pragma once

#include <QTabWidget>
#include <array>

#include "app/messages.h"
#include "link/link_state.h"

namespace kvn {

class CCalibratePage;
class CLoadPage;
class CParameterPage;
class CSettingsPage;
class DialogUnits;

class CPMXSheet : public QTabWidget {
  Q_OBJECT

 public:
  CPMXSheet(LinkState& state, MessageSink& messages, const DialogUnits& units, QWidget* parent);

  // The pages keep the fixed size of their templates: the sheet's natural size is the smallest
  // that shows a whole page.
  QSize sizeHint() const override { return minimumSizeHint(); }

  CSettingsPage* settingsPage() const { return settingsPage_; }
  CCalibratePage* calibratePage() const { return calibratePage_; }
  CParameterPage* regulatePage() const { return regulatePage_; }
  CLoadPage* loadPage() const { return loadPage_; }

  // The parameter page whose tab is shown commits its edits, so that a block written now is
  // what that page shows. Pages out of sight committed when their edits lost the focus.
  void CommitVisiblePage();
  // After a parameter file has been loaded: every parameter page shows the state's new values,
  // and nothing typed before counts as changed any more.
  void RefreshPagesFromFile();
  // Whether a page holds a changed field that has not been written.
  bool HasUnwrittenChanges() const;
  // The write of `writeCode` has succeeded: the fields it sent are no longer changed.
  void ClearMarks(int writeCode);
  // The user chose to lose what was changed and not written.
  void DropChanges();

 private:
  std::array<CParameterPage*, 3> parameterPages() const;

  CSettingsPage* settingsPage_;
  CCalibratePage* calibratePage_;
  CParameterPage* regulatePage_;
  CLoadPage* loadPage_;
};

}  // namespace kvn
