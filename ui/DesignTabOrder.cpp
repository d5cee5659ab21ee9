#include "ui/DesignTabOrder.h"

#include <QWidget>
#include <algorithm>
#include <vector>

#include "ui/FormComportDesign.h"

namespace vorlix {

namespace {

struct TTabStop {
  int order;
  QWidget* widget;
};

// The controls directly on `parent` that have a place in the tab order,
// in that order.
std::vector<TTabStop> TabStopsOn(QWidget* parent) {
  std::vector<TTabStop> stops;
  for (const auto& row : design::kControls) {
    if (row.tabOrder == design::kNoTab) continue;
    const QString name =
        QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size()));
    auto* widget = parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    if (widget != nullptr) stops.push_back({row.tabOrder, widget});
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](const TTabStop& a, const TTabStop& b) { return a.order < b.order; });
  return stops;
}

// The chain below `parent`: a control that takes no focus itself but holds
// controls of its own (the panel) stands for those, in their own order.
void AppendChain(QWidget* parent, std::vector<QWidget*>& chain) {
  for (const TTabStop& stop : TabStopsOn(parent)) {
    const std::size_t before = chain.size();
    if (stop.widget->focusPolicy() == Qt::NoFocus) AppendChain(stop.widget, chain);
    if (chain.size() == before) chain.push_back(stop.widget);
  }
}

}  // namespace

void SetDesignTabOrder(QWidget* window) {
  std::vector<QWidget*> chain;
  AppendChain(window, chain);
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace vorlix
