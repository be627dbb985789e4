/*
 * Builds all four pages when the sheet is made and passes the main window's commit, refresh, mark
 * and discard calls on to the three parameter pages that parameterPages() lists. The load page
 * takes no part in those calls. Each loop visits settings, calibration and regulation in that
 * order, whatever the order of the tabs.
 */
#include "ui/pages/pmx_sheet.h"

#include <array>

#include "present/page_titles.h"
#include "ui/main/dialog_units.h"
#include "ui/pages/calibrate_page.h"
#include "ui/pages/load_page.h"
#include "ui/pages/parameter_page.h"
#include "ui/pages/regulate_page.h"
#include "ui/pages/settings_page.h"

namespace kvn {
CPMXSheet::CPMXSheet(LinkState& state, MessageSink& messages, const DialogUnits& units,
                     QWidget* parent)
    : QTabWidget(parent),
      settingsPage_(new CSettingsPage(state, messages, units)),
      calibratePage_(new CCalibratePage(state, messages, units)),
      regulatePage_(new CRegulatePage(state, messages, units)),
      loadPage_(new CLoadPage(units, state, messages)) {
  loadPage_->setObjectName(QStringLiteral("loadPage"));
  // The tabs come in another order than the pages are made.
  addTab(settingsPage_, QString::fromUtf8(kSettingsPageTitle));
  addTab(regulatePage_, QString::fromUtf8(kRegulationPageTitle));
  addTab(calibratePage_, QString::fromUtf8(kCalibrationPageTitle));
  addTab(loadPage_, QString::fromUtf8(kLoadPageTitle));
  setCurrentIndex(0);
}

void CPMXSheet::CommitVisiblePage() {
  // Only the page on the shown tab commits; when the shown widget is not a CParameterPage,
  // qobject_cast yields null and nothing is committed.
  if (auto* page = qobject_cast<CParameterPage*>(currentWidget())) page->CommitEdits();
}

std::array<CParameterPage*, 3> CPMXSheet::parameterPages() const {
  return {settingsPage_, calibratePage_, regulatePage_};
}

void CPMXSheet::RefreshPagesFromFile() {
  for (CParameterPage* page : parameterPages()) {
    // Marks are cleared before the refresh because the Show... calls leave a changed field's text
    // alone, so refreshing first would keep text typed before the file was loaded.
    page->ClearAllMarks();
    page->RefreshFromFile();
  }
}

bool CPMXSheet::HasUnwrittenChanges() const {
  for (const CParameterPage* page : parameterPages()) {
    // Stops at the first page with an unwritten change; the page's writeCode defaults to 0, so a
    // changed field of any write counts.
    if (page->HasUnwrittenChanges()) return true;
  }
  return false;
}

void CPMXSheet::ClearMarks(int writeCode) {
  for (CParameterPage* page : parameterPages()) page->ClearMarks(writeCode);
}

void CPMXSheet::DropChanges() {
  for (CParameterPage* page : parameterPages()) page->ClearAllMarks();
}

}  // namespace kvn
