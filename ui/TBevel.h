// TBevel: a separator that draws only its bottom line, lowered (a shadow
// line with a light line below it), across its whole width.
#pragma once

#include <QWidget>

namespace vorlix {

class TBevel : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vorlix
