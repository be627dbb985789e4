#include "report_pdf/report_pages.h"

#include "report/report_cells.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <vector>

namespace kvn {
namespace {

constexpr double kBodyPoints = 8.5;
constexpr double kBandPoints = 7.5;  // the head and foot lines of each page
constexpr double kPadPoints = 2.5;   // inside a table cell
const QColor kHeadShade(0xE6, 0xE6, 0xE6);
const QColor kRuleColour(0x88, 0x88, 0x88);
const QColor kMissingColour(0xC0, 0x00, 0x00);
const QColor kMutedColour(0x55, 0x55, 0x55);

QString Text(const std::string& text) { return QString::fromStdString(text); }

// One thing to draw on one page: a text in its box, or a table cell's box with its text.
struct Piece {
  int page;
  QRectF rect;
  QString text;
  QFont font;
  QColor colour;
  int flags;
  bool cell = false;
  bool shaded = false;
};

// Lays the report out page by page in the device's pixels, before anything is drawn, so that
// every page can name the number of pages.
class Layout {
 public:
  Layout(const QPagedPaintDevice& device, double width, double height)
      : device_(device), dpi_(device.logicalDpiY()), width_(width), height_(height) {}

  double Points(double points) const { return points * dpi_ / 72.0; }

  QFont Font(double points, bool bold = false) const {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
  }

  double TextHeight(const QString& text, const QFont& font, double width) const {
    const QFontMetricsF metrics(font, &device_);
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
  }
  double TextWidth(const QString& text, const QFont& font) const {
    const QFontMetricsF metrics(font, &device_);
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
  }
  // The widest word: a column narrower than that would break inside words.
  double WordWidth(const QString& text, const QFont& font) const {
    const QFontMetricsF metrics(font, &device_);
    double widest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
      widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
  }

  // A section's heading, placed with what follows it so that it never ends a page.
  void Heading(const QString& text, const QFont& font) {
    heading_ = text;
    headingFont_ = font;
  }

  // A paragraph across the page; `keep` more height must follow it on the same page.
  void Paragraph(const QString& text, const QFont& font, const QColor& colour, double above, double keep = 0) {
    const double height = TextHeight(text, font, width_);
    if (heading_.isEmpty()) y_ += Points(above);
    Room(height + keep);
    pieces_.push_back({page_, QRectF(0, y_, width_, height), text, font, colour, Qt::TextWordWrap});
    y_ += height;
  }

  void FieldList(const std::vector<ReportField>& fields) {
    const QFont label = Font(kBodyPoints + 0.5);
    const QFont value = Font(kBodyPoints + 0.5, true);
    double labelWidth = 0;
    for (const ReportField& field : fields) labelWidth = std::max(labelWidth, TextWidth(Text(field.label), label));
    labelWidth += Points(12);
    y_ += Points(4);
    for (const ReportField& field : fields) {
      const double height = std::max(TextHeight(Text(field.label), label, labelWidth),
                                     TextHeight(Text(field.value), value, width_ - labelWidth)) + Points(2);
      Room(height);
      pieces_.push_back({page_, QRectF(0, y_, labelWidth, height), Text(field.label), label, kMutedColour, 0});
      pieces_.push_back({page_, QRectF(labelWidth, y_, width_ - labelWidth, height), Text(field.value), value,
                         Qt::black, Qt::TextWordWrap});
      y_ += height;
    }
  }

  // A table whose head row repeats on every page it runs on to; its title stays with its first
  // rows. A table that cannot fit the page's width even with its cells wrapped is cut into parts,
  // one below the other, each beginning with the first column.
  void Table(const ReportGroup& group, const QString& title, const QFont& titleFont) {
    const QFont head = Font(kBodyPoints, true);
    const QFont body = Font(kBodyPoints);
    std::vector<double> least;
    for (std::size_t c = 0; c < group.columns.size(); ++c) least.push_back(LeastWidth(group, c, head, body));
    std::vector<std::vector<std::size_t>> parts{{0}};
    double partWidth = least.at(0);
    for (std::size_t c = 1; c < least.size(); ++c) {
      if (partWidth + least[c] > width_ && parts.back().size() > 1) {
        parts.push_back({0});
        partWidth = least[0];
      }
      parts.back().push_back(c);
      partWidth += least[c];
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const QString partTitle = p == 0 ? title : title + QStringLiteral(" (продолжение)");
      TablePart(ColumnsOf(group, parts[p]), partTitle, titleFont, head, body);
    }
  }

  int pages() const { return page_ + 1; }
  const std::vector<Piece>& pieces() const { return pieces_; }

 private:
  bool Fits(double height) const { return y_ + height <= height_; }
  // Starts a new page unless `height` fits on this one, then places a waiting heading.
  void Room(double height) {
    const double heading = heading_.isEmpty() ? 0 : Points(14) + TextHeight(heading_, headingFont_, width_);
    if (!Fits(heading + height) && y_ > 0) NewPage();
    if (heading_.isEmpty()) return;
    if (y_ > 0) y_ += Points(14);
    const double textHeight = heading - Points(14);
    pieces_.push_back({page_, QRectF(0, y_, width_, textHeight), heading_, headingFont_, Qt::black, 0});
    y_ += textHeight + Points(7);
    heading_.clear();
  }
  void NewPage() {
    ++page_;
    y_ = 0;
  }

  static ReportGroup ColumnsOf(const ReportGroup& group, const std::vector<std::size_t>& columns) {
    ReportGroup part{group.section, group.title, {}, {}, {}};
    for (std::size_t c : columns) part.columns.push_back(group.columns[c]);
    for (const ReportRow& row : group.rows) {
      ReportRow partRow;
      for (std::size_t c : columns) partRow.cells.push_back(c < row.cells.size() ? row.cells[c] : ReportCell{});
      part.rows.push_back(std::move(partRow));
    }
    return part;
  }

  void TablePart(const ReportGroup& group, const QString& title, const QFont& titleFont, const QFont& head,
                 const QFont& body) {
    const std::vector<double> widths = ColumnWidths(group, head, body);
    const std::vector<bool> right = RightAlignedColumns(group);
    const double pad = Points(kPadPoints);
    const auto rowHeight = [&](const std::vector<QString>& texts, const QFont& font) {
      double height = 0;
      for (std::size_t c = 0; c < texts.size() && c < widths.size(); ++c)
        height = std::max(height, TextHeight(texts[c], font, widths[c] - 2 * pad));
      return height + 2 * pad;
    };
    std::vector<QString> heads;
    for (const std::string& column : group.columns) heads.push_back(Text(column));
    std::vector<std::vector<QString>> rows;
    std::vector<double> heights;
    for (const ReportRow& row : group.rows) {
      rows.emplace_back();
      for (const ReportCell& cell : row.cells) rows.back().push_back(Text(cell.text));
      heights.push_back(rowHeight(rows.back(), body));
    }
    const double headHeight = rowHeight(heads, head);
    const double titleHeight = TextHeight(title, titleFont, width_);

    // A short table stays on one page; a long one starts with its title, its head and at least
    // three rows on one page.
    double opening = titleHeight + Points(2) + headHeight;
    const double whole = std::accumulate(heights.begin(), heights.end(), opening);
    for (std::size_t r = 0; r < heights.size() && r < 3; ++r) opening += heights[r];
    if (whole < height_ * 0.4) opening = whole;
    if (heading_.isEmpty()) y_ += Points(7);
    Room(opening);
    pieces_.push_back({page_, QRectF(0, y_, width_, titleHeight), title, titleFont, Qt::black, 0});
    y_ += titleHeight + Points(2);
    Row(heads, widths, {}, head, headHeight, true);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // The last row never stands alone at the head of a page.
      const bool lastTwo = r + 2 == rows.size() && r > 0;
      if (!Fits(heights[r]) || (lastTwo && !Fits(heights[r] + heights[r + 1]))) {
        NewPage();
        Row(heads, widths, {}, head, headHeight, true);
      }
      Row(rows[r], widths, right, body, heights[r], false);
    }
  }

  void Row(const std::vector<QString>& texts, const std::vector<double>& widths, const std::vector<bool>& right,
           const QFont& font, double height, bool head) {
    double x = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const int align = c < right.size() && right[c] ? Qt::AlignRight : Qt::AlignLeft;
      pieces_.push_back({page_, QRectF(x, y_, widths[c], height), c < texts.size() ? texts[c] : QString(), font,
                         Qt::black, int(Qt::TextWordWrap) | align | Qt::AlignTop, true, head});
      x += widths[c];
    }
    y_ += height;
  }

  // The width that shows column c's longest text on one line.
  double NaturalWidth(const ReportGroup& group, std::size_t c, const QFont& head, const QFont& body) const {
    double width = TextWidth(Text(group.columns[c]), head);
    for (const ReportRow& row : group.rows) {
      if (c < row.cells.size()) width = std::max(width, TextWidth(Text(row.cells[c].text), body));
    }
    return width + 2 * Points(kPadPoints) + Points(1);
  }

  // The width that shows column c's longest word whole: narrower, a cell would break a word.
  double LeastWidth(const ReportGroup& group, std::size_t c, const QFont& head, const QFont& body) const {
    double width = WordWidth(Text(group.columns[c]), head);
    for (const ReportRow& row : group.rows) {
      if (c < row.cells.size()) width = std::max(width, WordWidth(Text(row.cells[c].text), body));
    }
    return width + 2 * Points(kPadPoints) + Points(1);
  }

  // Each column as wide as its longest text, and a table at least 60 % of the page wide, so that
  // the short ones line up. A table wider than the page gives up width beyond its longest words.
  std::vector<double> ColumnWidths(const ReportGroup& group, const QFont& head, const QFont& body) const {
    const std::size_t columns = group.columns.size();
    std::vector<double> natural(columns, 0);
    std::vector<double> least(columns, 0);
    for (std::size_t c = 0; c < columns; ++c) {
      natural[c] = NaturalWidth(group, c, head, body);
      least[c] = LeastWidth(group, c, head, body);
    }
    const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
    std::vector<double> widths = natural;
    if (total < width_ * 0.6) {
      for (double& width : widths) width += (width_ * 0.6 - total) * width / total;
    } else if (total > width_) {
      const double spare = total - std::accumulate(least.begin(), least.end(), 0.0);
      const double cut = total - width_;
      for (std::size_t c = 0; c < columns; ++c) {
        widths[c] = spare > 0 ? std::max(least[c], natural[c] - cut * (natural[c] - least[c]) / spare)
                              : width_ / double(columns);
      }
    }
    return widths;
  }

  const QPagedPaintDevice& device_;
  const int dpi_;
  const double width_;
  const double height_;
  double y_ = 0;
  int page_ = 0;
  std::vector<Piece> pieces_;
  QString heading_;
  QFont headingFont_;
};

void LayOut(Layout& layout, const Report& report) {
  layout.Paragraph(Text(report.title), layout.Font(14, true), Qt::black, 0);
  layout.FieldList(report.header);
  if (!report.notRead.empty()) {
    layout.Paragraph(QStringLiteral("Не прочитано из контроллера:"), layout.Font(kBodyPoints + 1, true),
                     kMissingColour, 6);
    for (const std::string& line : report.notRead) {
      layout.Paragraph(QStringLiteral("•  ") + Text(line), layout.Font(kBodyPoints + 1), kMissingColour, 1);
    }
  }
  const QFont sectionFont = layout.Font(12, true);
  const QFont titleFont = layout.Font(kBodyPoints + 1, true);
  const std::string* section = nullptr;
  for (const ReportGroup& group : report.groups) {
    if (section == nullptr || *section != group.section) {
      section = &group.section;
      layout.Heading(Text(group.section), sectionFont);
    }
    if (group.rows.empty()) {
      layout.Paragraph(Text(group.title), titleFont, Qt::black, 7, layout.Points(12));
      layout.Paragraph(Text(group.note), layout.Font(kBodyPoints), kMissingColour, 2);
      continue;
    }
    layout.Table(group, Text(group.title), titleFont);
    if (!group.note.empty()) layout.Paragraph(Text(group.note), layout.Font(kBodyPoints), kMissingColour, 2);
  }
}

void DrawPiece(QPainter& painter, const Piece& piece, double pad) {
  if (piece.cell) {
    painter.setPen(QPen(kRuleColour, 0));
    painter.setBrush(piece.shaded ? QBrush(kHeadShade) : Qt::NoBrush);
    painter.drawRect(piece.rect);
  }
  painter.setFont(piece.font);
  painter.setPen(piece.colour);
  painter.drawText(piece.cell ? piece.rect.adjusted(pad, pad, -pad, -pad) : piece.rect, piece.flags, piece.text);
}

}  // namespace

bool PaintReport(const Report& report, QPagedPaintDevice& device) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const int dpi = device.logicalDpiY();
  const QRectF paper = device.pageLayout().paintRectPixels(dpi);
  const double point = dpi / 72.0;
  const double band = 16 * point;  // the head and foot lines and their gaps
  const QRectF body(0, band, paper.width(), paper.height() - 2 * band);

  Layout layout(device, body.width(), body.height());
  LayOut(layout, report);
  const int pages = layout.pages();
  const QString date = Text(report.header.empty() ? std::string() : report.header.front().value);

  QFont bandFont(QStringLiteral("DejaVu Sans"));
  bandFont.setPointSizeF(kBandPoints);
  auto piece = layout.pieces().begin();
  for (int page = 0; page < pages; ++page) {
    if (page > 0 && !device.newPage()) return false;
    painter.save();
    painter.translate(body.topLeft());
    for (; piece != layout.pieces().end() && piece->page == page; ++piece) DrawPiece(painter, *piece, kPadPoints * point);
    painter.restore();

    painter.setFont(bandFont);
    painter.setPen(kMutedColour);
    const QRectF head(0, 0, body.width(), band - 6 * point);
    painter.drawText(head, Qt::AlignLeft | Qt::AlignTop, Text(report.identity));
    painter.drawText(head, Qt::AlignRight | Qt::AlignTop, date);
    painter.setPen(QPen(kRuleColour, 0));
    painter.drawLine(QPointF(0, head.bottom() + point), QPointF(body.width(), head.bottom() + point));
    painter.setPen(kMutedColour);
    const QRectF foot(0, body.bottom() + 6 * point, body.width(), band - 6 * point);
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom, Text(report.title));
    painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Стр. %1 из %2").arg(page + 1).arg(pages));
  }
  return painter.end();
}

bool WriteReportPdf(const Report& report, const QString& path, QString* error) {
  // QPdfWriter says nothing of a file it cannot create: try it first, for the system's reason.
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  file.close();
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter);
  writer.setResolution(300);
  writer.setTitle(Text(report.title));
  writer.setCreator(QStringLiteral("kvn5412ds"));
  if (!PaintReport(report, writer)) {
    *error = QStringLiteral("the PDF could not be drawn");
    return false;
  }
  return true;
}

}  // namespace kvn
