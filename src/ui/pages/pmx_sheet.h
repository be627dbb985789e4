// The parameter sheet beside the main window's live views: four pages as tabs. The pages are
// created with the sheet, so a link result can reach a page whose tab was never opened.
#pragma once

#include <QTabWidget>

#include "app/messages.h"
#include "link/link_state.h"

namespace kvn {

class CLoadPage;
class DialogUnits;

class CPMXSheet : public QTabWidget {
  Q_OBJECT

 public:
  CPMXSheet(const DialogUnits& units, LinkState& state, MessageSink& messages, QWidget* parent);

  // The pages keep the fixed size of their templates: the sheet's natural size is the smallest
  // that shows a whole page.
  QSize sizeHint() const override { return minimumSizeHint(); }

  QWidget* settingsPage() const { return settingsPage_; }
  QWidget* calibratePage() const { return calibratePage_; }
  QWidget* regulatePage() const { return regulatePage_; }
  CLoadPage* loadPage() const { return loadPage_; }

 private:
  QWidget* settingsPage_;
  QWidget* calibratePage_;
  QWidget* regulatePage_;
  CLoadPage* loadPage_;
};

}  // namespace kvn
