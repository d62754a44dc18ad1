#include "barvane_view.h"

#include <QGridLayout>
#include <QMetaObject>

#include "command_ids.h"

namespace shell {

CBarvaneView::CBarvaneView(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this)) {
    setObjectName(QStringLiteral("101"));
    m_layout->setContentsMargins(6, 6, 6, 6);
}

ViewState& CBarvaneView::MutableState() {
    if (!m_notifyPending) {
        m_notifyPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_notifyPending) NotifyStateChanged();
            },
            Qt::QueuedConnection);
    }
    return m_state;
}

void CBarvaneView::NotifyStateChanged() {
    m_notifyPending = false;
    emit StateChanged();
}

void CBarvaneView::OnInitialUpdate() {
    OnUpdate();
    if (m_state.FirstUpdate) MutableState().FirstUpdate = false;
}

void CBarvaneView::OnUpdate() {
    if (m_state.CurrentSymbolRow <= 0 || m_state.CurrentQuoteRow <= 0 || !m_state.QuotesLoaded) return;
    // The browser highlights the selected rows here once it owns grids.
}

std::optional<bool> CBarvaneView::CommandEnabled(int id) const {
    switch (id) {
        case ID_QUOTES_EDIT:
        case ID_QUOTES_SPLIT:
        case ID_QUOTES_ADJUST:
        case ID_QUOTES_ABOUT:
        case ID_QUOTES_DELETE:
            return m_state.PortfolioListed;
        case ID_PORTFOLIO_SPLIT_SEARCH:
            return m_state.PortfolioListed && !m_state.SplitSearchOpen;
        default:
            return std::nullopt;
    }
}

}  // namespace shell
