#include "ui/pages/pmx_sheet.h"

#include "ui/main/dialog_units.h"
#include "ui/pages/calibrate_page.h"
#include "ui/pages/parameter_page.h"
#include "ui/pages/regulate_page.h"
#include "ui/pages/settings_page.h"

namespace kvn {
namespace {

// Every page template is 447 x 399 dialog units; the sheet takes its natural size from them.
QWidget* MakePage(const DialogUnits& units, const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QLatin1String(name));
  page->setMinimumSize(units.size(447, 399));
  return page;
}

}  // namespace

CPMXSheet::CPMXSheet(LinkState& state, MessageSink& messages, const DialogUnits& units,
                     QWidget* parent)
    : QTabWidget(parent),
      settingsPage_(new CSettingsPage(state, messages, units)),
      calibratePage_(new CCalibratePage(state, messages, units)),
      regulatePage_(new CRegulatePage(state, messages, units)),
      loadPage_(MakePage(units, "loadPage")) {
  // The tabs come in another order than the pages are made.
  addTab(settingsPage_, QStringLiteral("Выходы/Адрес"));
  addTab(regulatePage_, QStringLiteral("Регулирование"));
  addTab(calibratePage_, QStringLiteral("Калибровка"));
  addTab(loadPage_, QStringLiteral("Загрузка"));
  setCurrentIndex(0);
}

void CPMXSheet::CommitVisiblePage() {
  if (auto* page = qobject_cast<CParameterPage*>(currentWidget())) page->CommitEdits();
}

void CPMXSheet::RefreshPagesFromFile() {
  for (CParameterPage* page : {static_cast<CParameterPage*>(settingsPage_),
                               static_cast<CParameterPage*>(calibratePage_), regulatePage_}) {
    page->RefreshFromFile();
  }
}

}  // namespace kvn
