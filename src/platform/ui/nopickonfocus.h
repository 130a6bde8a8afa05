#pragma once
// A list view that gets the focus without making an entry current. Qt makes the first entry
// current when a list with none current gets the focus (by Tab, or when its window is active
// again after a box closed over it): it looks chosen, and Enter would take it, though the user
// never picked it. An entry becomes current only by the user's click or arrow key, or by code.
#include <QAbstractItemView>
#include <QFocusEvent>
#include <QItemSelectionModel>

template <class View>
class NoPickOnFocus : public View {
public:
    using View::View;

    // True while the focus arrives: an entry made current meanwhile is no pick.
    bool takingFocus() const { return m_takingFocus; }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        const bool noneCurrent = !this->currentIndex().isValid();
        m_takingFocus = true;
        View::focusInEvent(event);
        if (noneCurrent && this->currentIndex().isValid() && this->selectionModel())
            this->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        m_takingFocus = false;
    }

private:
    bool m_takingFocus = false;
};
