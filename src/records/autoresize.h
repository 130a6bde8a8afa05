#pragma once
// Makes every control of a window follow the window's size: the layout of the controls is
// recorded when the window loads, and every resize puts each control back at its recorded
// position and size times the ratio between the window's present inner size and its inner
// size at load. Font sizes follow the smaller of the two ratios (the note box excepted).
// It also keeps the window from becoming smaller than a minimum, and can hold its height to a
// fixed proportion of its width. Sizes of the properties are in twips (15 to a pixel).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class AutoResize : public QObject {
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = 15;

    // host: the window whose size is followed; canvas: the area whose controls are laid out
    // (the window's central widget; the window itself when null).
    explicit AutoResize(QWidget* host, QWidget* canvas = nullptr);

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool FontResizable() const { return m_fontResizable; }
    void setFontResizable(bool on) { m_fontResizable = on; }
    bool KeepAspectRatio() const { return m_keepAspect; }
    // Stores the value and takes the proportion from the window's present outer size (0 when off).
    void setKeepAspectRatio(bool on);
    double AspectRatioValue() const { return m_aspect; }
    void setAspectRatioValue(double value) { m_aspect = value; }
    int HMin() const { return m_hMin; }
    void setHMin(int twips);
    int WMin() const { return m_wMin; }
    void setWMin(int twips);

    // Records the layout of the canvas's controls (the host's load).
    void CaptureLayout();
    // Puts every recorded control at its place for the present size.
    void ResizeLayout();
    int LayoutCount() const { return int(m_layouts.size()); }
    // A control that is never moved nor sized: set this dynamic property to "NO".
    static constexpr const char* TagProperty = "Tag";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ControlLayout {
        QPointer<QWidget> control;
        QRect geometry;
        qreal fontSize = 0;
    };
    void capture(QWidget* container);
    void applyMinimum();
    void parentResize();

    QWidget* m_host;
    QWidget* m_canvas;
    bool m_enabled = true;
    bool m_fontResizable = true;
    bool m_keepAspect = false;
    double m_aspect = 0;
    int m_hMin = 8550;
    int m_wMin = 12030;
    int m_baseWidth = 0;
    int m_baseHeight = 0;
    bool m_inAspectAdjust = false;
    QList<ControlLayout> m_layouts;
};
