// The texts with which the progress bar tells how a transfer goes, as pure
// functions of the figures (German, numbers with German digit grouping):
//   caption while running  "42 %"
//   tooltip while running  "3.523 von 8.388.608 Bytes gesendet\n"
//                          "Rate: 960 Bytes/s\n"
//                          "Restzeit: 2:25:32"
//   caption at the end     "fertig" | "gestoppt nach 3.523 Bytes"
//   tooltip at the end     "fertig: 8.388.608 Bytes in 2:25:40 (960 Bytes/s)" |
//                          "gestoppt nach 3.523 von 8.388.608 Bytes (0:00:03, 960 Bytes/s)"
//   caption while the file is read  "Datei lesen: 42 %"
// The rate is the bytes sent over the time since the start; the time left
// is what is still to send at that rate ("unbekannt" while nothing is sent).
#pragma once

#include <QString>
#include <cstdint>

namespace vorlix {

struct TTransferFigures {
  std::int64_t sent = 0;
  std::int64_t total = 0;
  double seconds = 0;  // since the transfer started
};

QString TransferCaption(const TTransferFigures& figures);
QString TransferTip(const TTransferFigures& figures);
QString TransferEndCaption(const TTransferFigures& figures);
QString TransferEndTip(const TTransferFigures& figures);
QString CopyCaption(std::int64_t copied, std::int64_t total);

}  // namespace vorlix
