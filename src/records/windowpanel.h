#pragma once
// The panels of the main window and the one rule they share.
//
// A panel opens over part of a view and covers the window's controls beneath it. While it is
// open those controls are out of reach: Tab and Shift+Tab pass over them, their access keys and
// the mouse do nothing, and they take neither the focus (it goes to the panel) nor typing. Tab
// goes round the panel's own controls instead. A panel over the note turns the note's keys off
// until it closes: they would act on the note behind it, or move to another.
#include <QList>
#include <QObject>

#include <functional>

class QWidget;

class WindowPanel {
public:
    virtual ~WindowPanel() = default;
    virtual bool isOpen() const = 0;
    // The window's controls it covers while open; a container stands for everything in it.
    virtual QList<QWidget*> covered() const = 0;
    // Its own controls, which Tab goes round while it is open (in the window's Tab order).
    virtual QList<QWidget*> ownControls() const = 0;
    // It covers the note box.
    virtual bool coversNote() const { return false; }
};

// A panel that is a frame of the window: open while the frame is shown.
class FramePanel : public WindowPanel {
public:
    explicit FramePanel(QWidget* frame) : m_frame(frame) {}
    QWidget* frame() const { return m_frame; }
    bool isOpen() const override;
    // Every control in the frame that takes the focus by a click.
    QList<QWidget*> ownControls() const override;
    // The frame shown in front of its view, or hidden.
    void open();
    void close();

private:
    QWidget* m_frame;
};

// The rule over the panels of one window. Each panel is added once; a frame panel's shows and
// hides are watched, any other panel tells of its opening and closing with changed().
class PanelCovers : public QObject {
public:
    // noteKeys: the window's keys that act on the note shown.
    PanelCovers(QWidget* window, QList<QWidget*> noteKeys);
    ~PanelCovers() override;
    void add(WindowPanel* panel);
    void add(FramePanel* panel);
    // An open panel covers the control.
    bool covers(const QWidget* control) const;
    // Tab or Shift+Tab in the window, by the window's own move (its base class's): what an open
    // panel covers is passed over, the open panels' own controls are reached. Always taken:
    // with nowhere else to go the focus stays.
    bool moveFocus(bool next, const std::function<bool(bool)>& move) const;
    // A panel opened or closed: the note's keys, and the focus out of what is covered now.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The open panel that covers the control, if any.
    WindowPanel* coveringPanel(const QWidget* control) const;
    void focusPanel(WindowPanel* panel);
    QWidget* m_window;
    QList<QWidget*> m_noteKeys;
    QList<WindowPanel*> m_panels;
    QList<QWidget*> m_frames;
};
