#include "ui/pages/pmx_sheet.h"

#include "ui/main/dialog_units.h"
#include "ui/pages/load_page.h"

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

CPMXSheet::CPMXSheet(const DialogUnits& units, LinkState& state, MessageSink& messages, QWidget* parent)
    : QTabWidget(parent),
      settingsPage_(MakePage(units, "settingsPage")),
      calibratePage_(MakePage(units, "calibratePage")),
      regulatePage_(MakePage(units, "regulatePage")),
      loadPage_(new CLoadPage(units, state, messages)) {
  loadPage_->setObjectName(QStringLiteral("loadPage"));
  // The tabs come in another order than the pages are made.
  addTab(settingsPage_, QStringLiteral("Выходы/Адрес"));
  addTab(regulatePage_, QStringLiteral("Регулирование"));
  addTab(calibratePage_, QStringLiteral("Калибровка"));
  addTab(loadPage_, QStringLiteral("Загрузка"));
  setCurrentIndex(0);
}

}  // namespace kvn
