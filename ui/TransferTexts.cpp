#include "ui/TransferTexts.h"

#include <QLocale>
#include <cmath>

namespace vorlix {

namespace {

QString Number(std::int64_t value) {
  return QLocale(QLocale::German, QLocale::Germany).toString(static_cast<qlonglong>(value));
}

// Whole seconds as h:mm:ss.
QString Duration(double seconds) {
  const auto whole = static_cast<std::int64_t>(std::llround(std::max(seconds, 0.0)));
  return QStringLiteral("%1:%2:%3")
      .arg(whole / 3600)
      .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

double BytesPerSecond(const TTransferFigures& figures) {
  return figures.seconds > 0 ? static_cast<double>(figures.sent) / figures.seconds : 0.0;
}

QString Rate(const TTransferFigures& figures) {
  return Number(std::llround(BytesPerSecond(figures))) + QStringLiteral(" Bytes/s");
}

QString TimeLeft(const TTransferFigures& figures) {
  const double rate = BytesPerSecond(figures);
  if (rate <= 0) return QStringLiteral("unbekannt");
  return Duration(static_cast<double>(figures.total - figures.sent) / rate);
}

bool Complete(const TTransferFigures& figures) { return figures.sent >= figures.total; }

}  // namespace

QString TransferCaption(const TTransferFigures& figures) {
  const std::int64_t percent = figures.total > 0 ? figures.sent * 100 / figures.total : 100;
  return QStringLiteral("%1 %").arg(percent);
}

QString CopyCaption(std::int64_t copied, std::int64_t total) {
  const std::int64_t percent = total > 0 ? copied * 100 / total : 100;
  return QStringLiteral("Datei lesen: %1 %").arg(percent);
}

QString TransferTip(const TTransferFigures& figures) {
  return Number(figures.sent) + QStringLiteral(" von ") + Number(figures.total) +
         QStringLiteral(" Bytes gesendet\nRate: ") + Rate(figures) +
         QStringLiteral("\nRestzeit: ") + TimeLeft(figures);
}

QString TransferEndCaption(const TTransferFigures& figures) {
  if (Complete(figures)) return QStringLiteral("fertig");
  return QStringLiteral("gestoppt nach ") + Number(figures.sent) + QStringLiteral(" Bytes");
}

QString TransferEndTip(const TTransferFigures& figures) {
  if (Complete(figures)) {
    return QStringLiteral("fertig: ") + Number(figures.sent) + QStringLiteral(" Bytes in ") +
           Duration(figures.seconds) + QStringLiteral(" (") + Rate(figures) + QStringLiteral(")");
  }
  return QStringLiteral("gestoppt nach ") + Number(figures.sent) + QStringLiteral(" von ") +
         Number(figures.total) + QStringLiteral(" Bytes (") + Duration(figures.seconds) +
         QStringLiteral(", ") + Rate(figures) + QStringLiteral(")");
}

}  // namespace vorlix
