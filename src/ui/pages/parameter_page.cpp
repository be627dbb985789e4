#include "ui/pages/parameter_page.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "ui/pages/page_controls.h"

namespace kvn {

CParameterPage::CParameterPage(LinkState& state, MessageSink& messages, const DialogUnits& units,
                               const char* objectName, QWidget* parent)
    : QWidget(parent), state_(state), messages_(messages), units_(units) {
  setObjectName(QLatin1String(objectName));
  setMinimumSize(units_.size(447, 399));
}

QRect CParameterPage::Pixels(const DuRect& rect) const {
  return units_.rect(rect.x, rect.y, rect.width, rect.height);
}

QLabel* CParameterPage::AddLabel(const char* text, const DuRect& rect, Qt::Alignment alignment) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  label->setGeometry(Pixels(rect));
  label->setAlignment(alignment | Qt::AlignTop);
  return label;
}

QGroupBox* CParameterPage::AddGroup(const char* title, const DuRect& rect) {
  auto* group = new QGroupBox(QString::fromUtf8(title), this);
  group->setGeometry(Pixels(rect));
  // Behind the controls that the template places over it.
  group->lower();
  return group;
}

QFrame* CParameterPage::AddLine(const DuRect& rect) {
  auto* line = new QFrame(this);
  const bool vertical = rect.width <= 1;
  line->setFrameStyle((vertical ? QFrame::VLine : QFrame::HLine) | QFrame::Sunken);
  line->setGeometry(Pixels(rect).adjusted(0, 0, vertical ? 1 : 0, vertical ? 0 : 1));
  return line;
}

QLineEdit* CParameterPage::MakeEdit(const char* name, const DuRect& rect, EditStyle style) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(Pixels(rect));
  switch (style) {
    case EditStyle::Plain: break;
    case EditStyle::Centred: edit->setAlignment(Qt::AlignHCenter); break;
    case EditStyle::ReadOnly: edit->setReadOnly(true); break;
    case EditStyle::DigitsOnly:
      // Typing takes digits only; what is set or pasted in other ways the commit still limits.
      edit->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      break;
  }
  return edit;
}

QLineEdit* CParameterPage::AddEdit(const char* name, const DuRect& rect, EditStyle style) {
  QLineEdit* edit = MakeEdit(name, rect, style);
  edit->installEventFilter(this);
  return edit;
}

QLineEdit* CParameterPage::AddPassiveEdit(const char* name, const DuRect& rect, EditStyle style) {
  return MakeEdit(name, rect, style);
}

QPushButton* CParameterPage::AddButton(const char* name, const char* text, const DuRect& rect,
                                       const std::function<void()>& onClick) {
  auto* button = new QPushButton(QString::fromUtf8(text), this);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(Pixels(rect));
  connect(button, &QPushButton::clicked, this, onClick);
  return button;
}

QCheckBox* CParameterPage::AddCheckBox(const char* name, const char* text, const DuRect& rect,
                                       const std::function<void()>& onClick) {
  auto* box = new QCheckBox(QString::fromUtf8(text), this);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(Pixels(rect));
  if (onClick) connect(box, &QCheckBox::clicked, this, onClick);
  return box;
}

QRadioButton* CParameterPage::AddRadioButton(const char* name, const char* text,
                                             const DuRect& rect,
                                             const std::function<void()>& onClick) {
  auto* radio = new QRadioButton(QString::fromUtf8(text), this);
  radio->setObjectName(QLatin1String(name));
  radio->setGeometry(Pixels(rect));
  connect(radio, &QRadioButton::clicked, this, onClick);
  return radio;
}

CStateButton* CParameterPage::AddStateButton(const char* name, int stateCount, const DuRect& rect,
                                             const std::function<void()>& onClick) {
  auto* button = new CStateButton(stateCount, this);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(Pixels(rect));
  connect(button, &CStateButton::clicked, this, onClick);
  return button;
}

CCommitCombo* CParameterPage::AddComboBox(const char* name, const std::vector<std::string>& items,
                                          const DuRect& rect,
                                          const std::function<void(int)>& onCommit) {
  auto* combo = new CCommitCombo(this);
  combo->setObjectName(QLatin1String(name));
  combo->setGeometry(Pixels(rect));
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
  // The template's height includes the dropped list; the closed box keeps its own height.
  combo->resize(combo->width(), combo->sizeHint().height());
  connect(combo, &CCommitCombo::committed, this, onCommit);
  return combo;
}

void CParameterPage::SetContextMenu(const std::vector<PageMenuItem>& items) {
  contextMenu_ = new QMenu(this);
  for (const PageMenuItem& item : items) {
    if (item.text == nullptr) {
      contextMenu_->addSeparator();
      continue;
    }
    QAction* action = contextMenu_->addAction(QString::fromUtf8(item.text));
    connect(action, &QAction::triggered, this, item.action);
  }
}

void CParameterPage::PlaceCommand(int code) { state_.PlaceCommand(code); }

void CParameterPage::mousePressEvent(QMouseEvent* event) {
  // Labels and group boxes let a click through to the page, as static controls do.
  if (event->button() == Qt::RightButton) {
    CommitEdits();
    if (contextMenu_ != nullptr) contextMenu_->popup(event->globalPosition().toPoint());
  }
  QWidget::mousePressEvent(event);
}

bool CParameterPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) CommitEdits();
  return QWidget::eventFilter(watched, event);
}

}  // namespace kvn
