/*
 * Shows the figures of the graphics model as Qt windows and hands the user's input back to the
 * model. The front end observes the model: a created, changed or deleted object is looked up by
 * its figure, whose view builds, updates or drops the widget kept under the object's handle. Input
 * goes the other way, from widget signals and window events through guarded calls into model
 * events, and a control is then set again from what the model holds. A counter shared by the
 * views, syncing, is above zero while the model is being written to widgets, so that the moves
 * this causes are not taken for the user's.
 */
#include "platform/qt/frontend_impl.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/program.hpp"
#include "platform/progress.hpp"
#include "platform/qt/image.hpp"
#include "platform/render/paint/painter.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <iostream>
#include <map>

namespace platform::qt {

namespace g = graphics;
namespace ev = graphics::events;

using detail::FigureView;
using detail::guarded;

namespace {

// One painter for the whole process, shared by the axes of each figure. It is empty until
// setAxesPainter fills it, and AxesView then falls back to a plain box.
QtFrontend::AxesPainter& axesPainter() {
    static QtFrontend::AxesPainter p;
    return p;
}

std::string str(Handle h, const char* prop) { return g::get(h, prop).str(); }

// Takes the fallback for anything but three doubles, so a colour given as text, or an empty one,
// ends there. [1 0 0] gives red.
QColor toColor(const Value& v, QColor fallback = Qt::white) {
    if (!v.isDouble() || v.numel() != 3) return fallback;
    return QColor::fromRgbF(static_cast<float>(v(1)), static_cast<float>(v(2)), static_cast<float>(v(3)));
}

// The lines of a String: a text (rows of a character matrix) or a cell list.
QStringList lines(const Value& s) {
    // The result is empty for an empty text and for a value that is neither text nor cell. A cell
    // that holds no text still yields an entry, so that the numbering of list items matches the
    // cells.
    QStringList out;
    if (s.isCell()) {
        for (const auto& c : s.cells()) out << (c.isChar() ? QString::fromStdString(c.str()) : QString());
        return out;
    }
    if (!s.isChar() || s.isEmpty()) return out;
    const std::size_t rows = s.rows(), cols = s.cols();
    const std::u16string& u = s.u16();
    for (std::size_t r = 0; r < rows; ++r) {
        std::u16string line;
        // The characters are stored column by column. The two rows "ab" and "cd" lie in memory as
        // a c b d; for r = 1 the indices are 0 * 2 + 1 and 1 * 2 + 1, which reads "cd".
        for (std::size_t c = 0; c < cols; ++c) line.push_back(u[c * rows + r]);
        QString q = QString::fromStdU16String(line);
        // Rows of a matrix are padded to equal length, so their trailing blanks go. A single row
        // has no padding and keeps its blanks.
        if (rows > 1) {
            while (q.endsWith(' ')) q.chop(1);
        }
        out << q;
    }
    return out;
}

// Figure pixels are counted from 1 at the lower-left corner, Qt's from 0 at
// the top-left: convert a [l b w h] rectangle inside a parent of height H.
QRect toQt(const Value& px, int parentHeight) {
    // With [11 21 100 50] in a parent 400 high, l is 10 and b is 20, and the top edge lies at 400
    // - 20 - 50 = 330. Negative sizes become 0.
    const int l = static_cast<int>(std::lround(px(1))) - 1;
    const int b = static_cast<int>(std::lround(px(2))) - 1;
    const int w = std::max(0, static_cast<int>(std::lround(px(3))));
    const int h = std::max(0, static_cast<int>(std::lround(px(4))));
    return QRect(l, parentHeight - b - h, w, h);
}

// toQt and windowMovedByUser must use the same height, or a window would drift each time its
// position went to the model and back. The fixed number serves only where there is no screen.
int screenHeight() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 1024;
}

bool isPlatformDialog(Handle fig) { return gui::dialogKind(fig).has_value(); }

} // namespace

namespace detail {

// The frame's thickness on each side, as the distance between the outer and the client rectangle:
// a frame starting at (100,100) round a client at (104,130) has 4 on the left and 30 on top. A
// window without a known frame borrows that of another visible window; failing that, the margins
// are zero.
QMargins frameMargins(const QWidget* w) {
    auto of = [](const QWidget* x) {
        const QRect f = x->frameGeometry(), g = x->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    if (w && w->isVisible() && !of(w).isNull()) return of(w);
    // A window system may frame a window some time after it is shown.
    for (const QWidget* t : QApplication::topLevelWidgets())
        if (t != w && t->isVisible() && !of(t).isNull()) return of(t);
    return {};
}

// Works on the rectangle with its frame but returns the client rectangle, moved and never resized.
// The screen is the one under the centre of the frame, or the primary one when the centre lies on
// none.
QRect keptOnScreen(const QRect& client, const QMargins& frame) {
    const QRect outer = client.marginsAdded(frame);
    const QScreen* s = QGuiApplication::screenAt(outer.center());
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return client;
    const QRect area = s->availableGeometry();
    QPoint shift;
    // Right and bottom first, so that a window larger than the area ends
    // with its top-left corner inside.
    if (outer.right() > area.right()) shift.rx() = area.right() - outer.right();
    if (outer.bottom() > area.bottom()) shift.ry() = area.bottom() - outer.bottom();
    // Counts the shift already chosen. In an area from 0 to 999, a window from 50 to 1249 is first
    // shifted by -250; that would put its left edge at -200, so the shift becomes -50 and the
    // window starts at 0.
    if (outer.left() + shift.x() < area.left()) shift.rx() = area.left() - outer.left();
    if (outer.top() + shift.y() < area.top()) shift.ry() = area.top() - outer.top();
    return client.translated(shift);
}

} // namespace detail

namespace {

// The client area: controls and axes are its children; mouse and keys go to
// the figure's handlers.
class Canvas final : public QWidget {
public:
    // Mouse tracking makes moves arrive with no button down. The focus policy lets the canvas take
    // the keyboard, which FigureWindow::keyPressEvent checks for, and the filled background shows
    // the palette colour that applyFigure sets.
    Canvas(FigureView* view, QWidget* parent) : QWidget(parent), view_(view) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
    }
    // The widget is deleted later than its view, so events can still reach it. With a null view_
    // its handlers return at once.
    void detach() { view_ = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    FigureView* view_;
};

// Draws one axes through the installed painter, or as a plain box without one. It holds only the
// handle and reads the model anew at each paint, so a change needs no more than an update().
class AxesView final : public QWidget {
public:
    AxesView(Handle axes, QWidget* parent) : QWidget(parent), axes_(axes) {
        // Clicks on an axes belong to the figure's handlers.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    Handle axes() const { return axes_; }

protected:
    void paintEvent(QPaintEvent*) override {
        // The object may go before this widget, whose deletion is deferred.
        if (!g::isHandle(axes_)) return;
        QPainter p(this);
        if (axesPainter()) {
            try {
                axesPainter()(p, axes_, rect());
            } catch (const std::exception& e) {
                // An exception must not leave a Qt event handler, so a failed drawing is reported
                // and the program goes on.
                printExceptionReport(std::cerr, e);
            }
            return;
        }
        if (str(axes_, "Visible") != "on") return;
        // The widget covers the figure; the axes box is its Position.
        const QRect box = toQt(g::positionIn(axes_, "pixels"), height());
        const Value c = g::get(axes_, "Color");
        // A colour that is not numeric leaves the box unfilled, and the canvas shows through.
        if (c.isDouble()) p.fillRect(box, toColor(c));
        p.setPen(Qt::black);
        // With a one-pixel pen drawRect reaches one pixel beyond the given width and height; the
        // adjustment keeps the outline inside the box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }

private:
    Handle axes_;
};

// The top-level window of a figure. It turns close, key, move and resize events into calls on the
// view or the model, and as event filter of the controls it sees their keys before they do.
class FigureWindow final : public QMainWindow {
public:
    explicit FigureWindow(FigureView* view) : view_(view) {}
    void detach() { view_ = nullptr; }
    // Set when the view is being destroyed: a close event is then ignored without asking the
    // figure.
    bool closingFromModel = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    FigureView* view_;
};

struct Control {
    // Becomes null by itself when Qt deletes the widget, so it has to be tested before each use.
    QPointer<QWidget> widget;
    // The style the widget was built for. Comparing it with the model's Style shows whether
    // another kind of widget is needed.
    std::string style; // uicontrol style, "axes"
};

} // namespace

namespace detail {

// The window of one figure with the widgets of its children, found by handle. It lives from
// ensureView to dropView; the model stays the authority, and the widgets are set from it again
// after each change.
class FigureView {
public:
    FigureView(QtFrontend::Impl* impl, Handle fig) : impl_(impl), fig_(fig) {
        win_ = new FigureWindow(this);
        // The window belongs to this view, and only the destructor gives it up.
        win_->setAttribute(Qt::WA_DeleteOnClose, false);
        canvas_ = new Canvas(this, win_);
        win_->setCentralWidget(canvas_);
        // Existing children, oldest first.
        auto kids = g::allchild(fig_);
        std::reverse(kids.begin(), kids.end());
        for (Handle k : kids) add(k);
        // Built at once, before applyFigure, so that the window is placed with the menu bar's
        // height known. A uimenu among the children has also scheduled a rebuild, which follows
        // from the event loop.
        rebuildMenus();
        applyFigure();
    }
    ~FigureView() {
        // Nothing the widgets do on their way out reaches the model.
        for (auto& [h, c] : controls_)
            if (c.widget) QObject::disconnect(c.widget, nullptr, nullptr, nullptr);
        for (auto& [h, a] : actions_)
            if (a) QObject::disconnect(a, nullptr, nullptr, nullptr);
        if (win_) {
            for (QMenu* m : win_->menuBar()->findChildren<QMenu*>()) QObject::disconnect(m, nullptr, nullptr, nullptr);
            // Canvas and window let go of the view before the hide, because the events that causes
            // would otherwise reach a half-destroyed object.
            canvas_->detach();
            win_->detach();
            win_->closingFromModel = true;
            win_->hide();
            // Deferred, since the view may be destroyed from inside an event of this very window.
            // The canvas and the controls are its children and go with it.
            win_->deleteLater();
        }
    }

    Handle figure() const { return fig_; }
    FigureWindow* window() const { return win_; }
    Canvas* canvas() const { return canvas_; }
    QtFrontend::Impl* impl() const { return impl_; }

    // Null for a handle without a widget here, and also when Qt has already deleted the widget.
    QWidget* widgetOf(Handle h) const {
        auto it = controls_.find(h);
        return it == controls_.end() ? nullptr : it->second.widget.data();
    }

    // --- figure ------------------------------------------------------------
    void applyFigure() {
        // A counter and not a flag: placeWindow raises it again inside this method, and the inner
        // decrement must not end the outer protection.
        ++impl_->syncing;
        const std::string name = str(fig_, "Name");
        QString title = QString::fromStdString(name);
        // Figure 3 named "Plot" is titled "Figure 3: Plot", and without a name "Figure 3". With
        // NumberTitle or IntegerHandle off only the name is left.
        if (str(fig_, "NumberTitle") == "on" && str(fig_, "IntegerHandle") == "on") {
            const QString num = QString("Figure %1").arg(static_cast<long long>(fig_));
            title = name.empty() ? num : num + ": " + title;
        }
        win_->setWindowTitle(title);
        QPalette pal = canvas_->palette();
        pal.setColor(QPalette::Window, toColor(g::get(fig_, "Color"), QColor(204, 204, 204)));
        canvas_->setPalette(pal);
        const bool modal = str(fig_, "WindowStyle") == "modal";
        const Qt::WindowModality want = modal ? Qt::ApplicationModal : Qt::NonModal;
        const bool visible = str(fig_, "Visible") == "on";
        if (win_->windowModality() != want) {
            const bool wasVisible = win_->isVisible();
            // Qt applies a new modality only when a window is shown, so a visible one is hidden
            // here and shown again below if the figure's Visible is on.
            if (wasVisible) win_->hide();
            win_->setWindowModality(want);
        }
        placeWindow();
        if (visible && !win_->isVisible()) {
            win_->show();
            // Its frame is known now; a first window was placed without it.
            placeWindow();
        }
        if (!visible && win_->isVisible()) win_->hide();
        --impl_->syncing;
    }

    // Where the program puts the window, kept within the screen so that its
    // title bar can be reached (a centred window may start above the screen
    // or beside it); the figure's Position then says where it went.
    void placeWindow() {
        const Value px = g::positionIn(fig_, "pixels");
        // isHidden tells whether the bar itself was switched off; isVisible would be false for any
        // bar in a window not yet shown. The size hint is used because the bar may not have been
        // laid out yet.
        const int menuH = win_->menuBar()->isHidden() ? 0 : win_->menuBar()->sizeHint().height();
        const QRect client = toQt(px, screenHeight());
        // Position describes the area below the menu bar, while Qt's geometry includes the bar. A
        // client 300 high at y = 200 under a bar of 25 needs a window 325 high at y = 175.
        const QRect want(client.x(), client.y() - menuH, client.width(), client.height() + menuH);
        const QRect kept = detail::keptOnScreen(want, detail::frameMargins(win_));
        ++impl_->syncing;
        win_->setGeometry(kept);
        canvas_->resize(client.width(), client.height());
        if (kept.topLeft() != want.topLeft()) {
            const QPoint d = kept.topLeft() - want.topLeft();
            // Qt counts y downwards and Position upwards, hence the two signs: a window pushed 30
            // pixels down to show its title bar has its bottom lowered by 30. As syncing is
            // raised, the change notice this causes does not place the window again.
            g::setPositionIn(fig_, "pixels", Value::row({px(1) + d.x(), px(2) - d.y(), px(3), px(4)}));
        }
        --impl_->syncing;
        layoutChildren();
    }

    void layoutChildren() {
        for (auto& [h, c] : controls_) placeChild(h);
    }

    // Taken from the model, because the canvas may not have its new size until the window has been
    // laid out.
    int canvasHeight() const {
        const Value px = g::positionIn(fig_, "pixels");
        return static_cast<int>(std::lround(px(4)));
    }

    void placeChild(Handle h) {
        QWidget* w = widgetOf(h);
        if (!w || !g::isHandle(h)) return;
        if (g::type(h) == "axes") {
            // An axes draws its tick labels, labels and title outside its
            // Position: its widget covers the whole figure.
            const Value px = g::positionIn(fig_, "pixels");
            w->setGeometry(0, 0, static_cast<int>(std::lround(px(3))), canvasHeight());
            return;
        }
        w->setGeometry(toQt(g::positionIn(h, "pixels"), canvasHeight()));
    }

    // The user moved or resized the window: the model follows.
    void windowMovedByUser() {
        // A raised counter means that the program itself is moving the window or writing the
        // position.
        if (impl_->syncing || !g::isHandle(fig_)) return;
        const QRect geo = win_->geometry();
        const int menuH = win_->menuBar()->isHidden() ? 0 : win_->menuBar()->height();
        const QRect client(geo.x(), geo.y() + menuH, canvas_->width(), canvas_->height());
        const double l = client.x() + 1;
        // The inverse of toQt. On a screen 1000 high, a client 300 high at y = 200 gives 1000 -
        // 200 - 300 + 1 = 501, and toQt turns 501 back into 1000 - 500 - 300 = 200.
        const double b = screenHeight() - client.y() - client.height() + 1;
        const Value px = Value::row({l, b, static_cast<double>(client.width()), static_cast<double>(client.height())});
        const Value old = g::positionIn(fig_, "pixels");
        // A window system may report the program's own placement after syncing is back at zero.
        // Such a report differs from the model by less than half a pixel and must neither be
        // written back nor run ResizeFcn.
        if (std::abs(old(1) - px(1)) < 0.5 && std::abs(old(2) - px(2)) < 0.5 && std::abs(old(3) - px(3)) < 0.5 &&
            std::abs(old(4) - px(4)) < 0.5)
            return;
        const bool resized = std::abs(old(3) - px(3)) >= 0.5 || std::abs(old(4) - px(4)) >= 0.5;
        ++impl_->syncing;
        g::setPositionIn(fig_, "pixels", px);
        --impl_->syncing;
        layoutChildren();
        // Runs last, with the children in their new places and syncing lowered, so that a Position
        // set by the callback is followed again. A mere move does not run it.
        if (resized) g::dispatchCallback(fig_, "ResizeFcn");
    }

    // --- children ------------------------------------------------------------
    void add(Handle h) {
        if (!g::isHandle(h)) return;
        const std::string t = g::type(h);
        if (t == "uicontrol") {
            makeControl(h);
        } else if (t == "axes") {
            auto* a = new AxesView(h, canvas_);
            controls_[h] = Control{a, "axes"};
            // The widget of an axes is as large as the figure, so it goes beneath its siblings;
            // otherwise it would hide the controls.
            a->lower();
            syncAxes(h);
            a->show();
        } else if (t == "uimenu") {
            scheduleMenus();
        }
    }

    // Hides the widget at once but leaves its deletion to the event loop, because the call may
    // come from a signal of that same widget. Unknown handles do no harm; for a menu item only the
    // actions_ entry goes.
    void remove(Handle h) {
        auto it = controls_.find(h);
        if (it != controls_.end()) {
            if (it->second.widget) {
                it->second.widget->hide();
                it->second.widget->deleteLater();
            }
            controls_.erase(it);
        }
        actions_.erase(h);
    }

    void changed(Handle h, const std::string& prop) {
        const std::string t = g::type(h);
        if (t == "uicontrol") {
            auto it = controls_.find(h);
            if (it == controls_.end()) return;
            // Each style has its own widget class, so a new Style means removing the widget and
            // building another. Other properties are set on the one that is there.
            if (prop == "Style" && it->second.style != str(h, "Style")) {
                remove(h);
                makeControl(h);
                return;
            }
            syncControl(h);
        } else if (t == "axes") {
            syncAxes(h);
        } else if (t == "uimenu") {
            // Whatever else lies inside an axes has no widget of its own; a change to it repaints
            // the axes.
            menuChanged(h, prop);
        } else if (auto a = g::ancestor(h, "axes")) {
            repaintAxes(*a);
        }
    }

    void repaintAxes(Handle axes) {
        // Only requests a paint, so many changes in a row cost one drawing.
        if (QWidget* w = widgetOf(axes)) w->update();
    }

    void syncAxes(Handle h) {
        QWidget* w = widgetOf(h);
        if (!w) return;
        placeChild(h);
        w->update();
    }

    // Builds the widget for the control's Style and connects the signals that report the user's
    // actions; a style not named here becomes a frame. The lambdas hold a plain pointer to the
    // view, which is why the destructor disconnects the widgets before anything else.
    void makeControl(Handle h) {
        const std::string style = str(h, "Style");
        QWidget* w = nullptr;
        if (style == "pushbutton" || style == "togglebutton") {
            auto* b = new QPushButton(canvas_);
            b->setCheckable(style == "togglebutton");
            b->setAutoDefault(false);
            // clicked comes from a click and not from setChecked, so setting the state from the
            // model is never reported as a press.
            QObject::connect(b, &QPushButton::clicked, b, [this, h] { guarded([&] { pressed(h); }); });
            w = b;
        } else if (style == "radiobutton") {
            auto* b = new QRadioButton(canvas_);
            // Qt would otherwise switch off the other radio buttons of the same parent, and all
            // controls share the canvas. Which buttons exclude each other is left to the model.
            b->setAutoExclusive(false);
            QObject::connect(b, &QRadioButton::clicked, b, [this, h] { guarded([&] { pressed(h); }); });
            w = b;
        } else if (style == "checkbox") {
            auto* b = new QCheckBox(canvas_);
            QObject::connect(b, &QCheckBox::clicked, b, [this, h] { guarded([&] { pressed(h); }); });
            w = b;
        } else if (style == "edit") {
            auto* e = new QLineEdit(canvas_);
            QObject::connect(e, &QLineEdit::editingFinished, e, [this, h, e] {
                guarded([&] {
                    if (!g::isHandle(h)) return;
                    const std::string text = e->text().toStdString();
                    const auto have = lines(g::get(h, "String"));
                    // editingFinished also comes when the focus merely leaves the box. Text equal
                    // to the model's, or empty on both sides, must not count as typing.
                    if (have.size() == 1 && have.front().toStdString() == text) return;
                    if (have.isEmpty() && text.empty()) return;
                    ev::type(h, text);
                    resync(h);
                });
            });
            w = e;
        } else if (style == "text") {
            auto* l = new QLabel(canvas_);
            l->setWordWrap(true);
            w = l;
        } else if (style == "popupmenu") {
            auto* c = new QComboBox(canvas_);
            // activated reports choices of the user only. Qt's index 0 is the model's Value 1.
            QObject::connect(c, &QComboBox::activated, c, [this, h](int i) {
                guarded([&] {
                    ev::choose(h, i + 1);
                    resync(h);
                });
            });
            w = c;
        } else if (style == "listbox") {
            auto* l = new QListWidget(canvas_);
            QObject::connect(l, &QListWidget::currentRowChanged, l, [this, h](int row) {
                // Row -1 means that no row is current, which is no choice to report.
                if (row < 0) return;
                guarded([&] {
                    ev::choose(h, row + 1);
                    resync(h);
                });
            });
            w = l;
        } else if (style == "slider") {
            auto* s = new QSlider(canvas_);
            s->setRange(0, kSliderSteps);
            auto report = [this, h, s] {
                guarded([&] {
                    if (!g::isHandle(h)) return;
                    const double mn = g::get(h, "Min").scalar(), mx = g::get(h, "Max").scalar();
                    // Maps the whole steps of the slider onto Min to Max: step 2500 of 10000
                    // between 0 and 5 gives 1.25.
                    ev::slide(h, mn + (mx - mn) * s->value() / kSliderSteps);
                    resync(h);
                });
            };
            // While the handle is dragged nothing is reported; the release reports the final value
            // once. Changes by key or by a click beside the handle are reported at once.
            QObject::connect(s, &QSlider::valueChanged, s, [s, report] {
                if (!s->isSliderDown()) report();
            });
            QObject::connect(s, &QSlider::sliderReleased, s, report);
            w = s;
        } else { // frame
            auto* f = new QFrame(canvas_);
            f->setFrameStyle(QFrame::Panel | QFrame::Raised);
            f->setAutoFillBackground(true);
            w = f;
        }
        // Lets the window see the control's keys first; FigureWindow::eventFilter decides which of
        // them go to the figure.
        w->installEventFilter(win_);
        controls_[h] = Control{w, style};
        // A frame goes beneath its siblings, as it would otherwise cover the controls drawn inside
        // it.
        if (style == "frame") w->lower();
        syncControl(h);
    }

    // Sets the control back to what the model holds after a callback, which may have refused or
    // altered the input. The callback may also have deleted the object, so both the handle and the
    // entry are checked.
    void resync(Handle h) {
        if (g::isHandle(h) && controls_.count(h)) syncControl(h);
    }

    void pressed(Handle h) {
        ev::press(h);
        resync(h);
    }

    // Writes all properties to the widget, whichever one changed. The handle must be in controls_,
    // or at() throws. The widget's signals are blocked throughout, so that what is set here does
    // not come back as the user's input.
    void syncControl(Handle h) {
        Control& c = controls_.at(h);
        QWidget* w = c.widget;
        if (!w) return;
        ++impl_->syncing;
        const QSignalBlocker block(w);
        placeChild(h);
        const std::string style = c.style;
        const std::string enable = str(h, "Enable");
        const bool inactive = enable == "inactive";
        w->setEnabled(enable != "off");
        // "inactive" looks enabled but takes no input.
        w->setAttribute(Qt::WA_TransparentForMouseEvents, inactive);
        // Ignoring the mouse is not enough for "inactive": without this the control could still be
        // reached with the Tab key. Texts and frames take no focus in any state.
        w->setFocusPolicy(inactive ? Qt::NoFocus : (style == "text" || style == "frame" ? Qt::NoFocus : Qt::StrongFocus));

        QPalette pal = w->palette();
        const QColor bg = toColor(g::get(h, "BackgroundColor"), pal.color(QPalette::Button));
        const QColor fg = toColor(g::get(h, "ForegroundColor"), Qt::black);
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) pal.setColor(role, bg);
        // A disabled control must look disabled: its text goes half way to
        // the background instead of keeping the foreground colour.
        const QColor dim((fg.red() + bg.red() * 2) / 3, (fg.green() + bg.green() * 2) / 3,
                         (fg.blue() + bg.blue() * 2) / 3);
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            pal.setColor(QPalette::Active, role, fg);
            pal.setColor(QPalette::Inactive, role, fg);
            pal.setColor(QPalette::Disabled, role, dim);
        }
        w->setPalette(pal);
        if (style == "text" || style == "frame" || style == "checkbox" || style == "radiobutton")
            w->setAutoFillBackground(true);
        QFont font = w->font();
        const double size = g::get(h, "FontSize").scalar();
        // Qt accepts only sizes above zero; otherwise the widget keeps the size it has.
        if (size > 0) font.setPointSizeF(size);
        font.setBold(str(h, "FontWeight") == "bold" || str(h, "FontWeight") == "demi");
        font.setItalic(str(h, "FontAngle") != "normal");
        w->setFont(font);

        const QStringList text = lines(g::get(h, "String"));
        const Value value = g::get(h, "Value");
        // An empty Value counts as 0. Of several elements only the first is shown.
        const double v = value.numel() >= 1 ? value(1) : 0.0;
        const std::string align = str(h, "HorizontalAlignment");
        const Qt::Alignment hAlign = align == "left" ? Qt::AlignLeft : align == "right" ? Qt::AlignRight : Qt::AlignHCenter;

        if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
            // Qt reads a single & in a button's text as the mark of a shortcut key; doubled, it is
            // shown as written.
            b->setText(text.join(' ').replace("&", "&&"));
            // Shown as pressed only when Value is a single number equal to Max; any other number,
            // even one between Min and Max, shows it released.
            if (b->isCheckable()) b->setChecked(value.numel() == 1 && v == g::get(h, "Max").scalar());
            const Value cdata = g::get(h, "CData");
            if (!cdata.isEmpty()) {
                const QImage img = cdataToImage(cdata);
                if (!img.isNull()) {
                    b->setIcon(QIcon(QPixmap::fromImage(img)));
                    // The button already has its new size, as placeChild ran first; an icon larger
                    // than that is scaled down.
                    b->setIconSize(img.size().boundedTo(b->size()));
                }
            } else {
                // Takes away the picture of an earlier CData.
                b->setIcon(QIcon());
            }
        } else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
            // A text longer than the box is shown from its beginning, as a
            // name or a number is read, not from where a cursor would end.
            const QString joined = text.join(' ');
            // Setting an equal text would still move the cursor and drop the selection under the
            // user's hands.
            if (e->text() != joined) {
                e->setText(joined);
                e->setCursorPosition(0);
            }
            e->setReadOnly(inactive);
            e->setAlignment(hAlign | Qt::AlignVCenter);
        } else if (auto* l = dynamic_cast<QLabel*>(w)) {
            l->setText(text.join('\n'));
            l->setAlignment(hAlign | Qt::AlignTop);
        } else if (auto* cb = dynamic_cast<QComboBox*>(w)) {
            cb->clear();
            cb->addItems(text);
            // An index beyond the list shows blank; the model keeps it.
            const bool valid = v >= 1 && v <= text.size() && std::floor(v) == v;
            // The model counts from 1, so 3 selects index 2. With 0, 2.5 or a number past the end
            // nothing is selected.
            cb->setCurrentIndex(valid ? static_cast<int>(v) - 1 : -1);
        } else if (auto* lw = dynamic_cast<QListWidget*>(w)) {
            // Clearing and selecting change the current row; without the signal blocker above,
            // ev::choose would be called for rows the user never chose.
            lw->clear();
            lw->addItems(text);
            const bool valid = v >= 1 && v <= text.size() && std::floor(v) == v;
            lw->setCurrentRow(valid ? static_cast<int>(v) - 1 : -1);
        } else if (auto* s = dynamic_cast<QSlider*>(w)) {
            const Value px = g::positionIn(h, "pixels");
            // The shape decides the direction: a slider at least as wide as it is high lies flat.
            s->setOrientation(px(3) >= px(4) ? Qt::Horizontal : Qt::Vertical);
            const double mn = g::get(h, "Min").scalar(), mx = g::get(h, "Max").scalar();
            // Only the drawn position is clamped; the model keeps its Value.
            const double t = mx > mn ? std::clamp((v - mn) / (mx - mn), 0.0, 1.0) : 0.0;
            // The inverse of the report in makeControl: 1.25 between 0 and 5 is 0.25 of the way,
            // step 2500. When Max is not above Min the handle stands at the start.
            s->setValue(static_cast<int>(std::lround(t * kSliderSteps)));
        }
        w->setToolTip(lines(g::get(h, "TooltipString")).join('\n'));
        w->setVisible(str(h, "Visible") == "on");
        --impl_->syncing;
    }

    // --- menus -------------------------------------------------------------------
    void scheduleMenus() {
        // Any number of changes within one event leads to a single rebuild.
        if (menusScheduled_) return;
        menusScheduled_ = true;
        // Rebuilt after the current event: a menu callback may change the
        // very menu whose action is running.
        QTimer::singleShot(0, &guard_, [this] {
            menusScheduled_ = false;
            rebuildMenus();
        });
    }

    void menuChanged(Handle h, const std::string& prop) {
        auto it = actions_.find(h);
        // Only these three properties can be set on an action that is already there. Others, such
        // as Position or Visible, alter the structure of the menu, and an item without an action
        // has to be built first.
        if (it == actions_.end() || !it->second || (prop != "Checked" && prop != "Enable" && prop != "Label")) {
            scheduleMenus();
            return;
        }
        QAction* a = it->second;
        a->setText(QString::fromStdString(str(h, "Label")));
        a->setEnabled(str(h, "Enable") == "on");
        showCheck(a, h);
    }

    // Only a checked item is checkable: an unchecked checkable action draws
    // an empty box, which on a command such as Save or Export reads as a
    // state the command does not have.
    static void showCheck(QAction* a, Handle h) {
        const bool on = str(h, "Checked") == "on";
        a->setCheckable(on);
        a->setChecked(on);
    }

    static std::vector<Handle> menuChildren(Handle parent) {
        std::vector<Handle> out;
        for (Handle k : g::allchild(parent))
            if (g::type(k) == "uimenu") out.push_back(k);
        std::reverse(out.begin(), out.end()); // creation order
        // The sort is stable, so items with equal Position stay in creation order: A, B and C with
        // positions 2, 1 and 1 come out as B, C, A.
        std::stable_sort(out.begin(), out.end(), [](Handle a, Handle b) {
            return g::get(a, "Position").scalar() < g::get(b, "Position").scalar();
        });
        return out;
    }

    // An item with children becomes a submenu, filled by recursion, and is pressed when that
    // opens; one without is pressed when chosen. Leaving out an invisible item leaves out its
    // separator and its whole submenu too.
    void fillMenu(QMenu* menu, Handle parent) {
        for (Handle k : menuChildren(parent)) {
            if (str(k, "Visible") != "on") continue;
            if (str(k, "Separator") == "on") menu->addSeparator();
            const QString label = QString::fromStdString(str(k, "Label"));
            QAction* a = nullptr;
            if (!menuChildren(k).empty()) {
                QMenu* sub = menu->addMenu(label);
                fillMenu(sub, k);
                a = sub->menuAction();
                QObject::connect(sub, &QMenu::aboutToShow, sub, [k] { guarded([&] { ev::press(k); }); });
            } else {
                a = menu->addAction(label);
                QObject::connect(a, &QAction::triggered, a, [this, k] {
                    guarded([&] {
                        ev::press(k);
                        // Qt has already toggled a checkable action by now, whatever the callback
                        // made of Checked, so the mark is set again from the model. The action is
                        // looked up anew because the callback may have deleted the item.
                        if (auto it = actions_.find(k); it != actions_.end() && it->second && g::isHandle(k))
                            showCheck(it->second, k);
                    });
                });
            }
            a->setEnabled(str(k, "Enable") == "on");
            if (menuChildren(k).empty()) showCheck(a, k);
            actions_[k] = a;
        }
    }

    // Builds the whole menu bar from the model and registers the new actions. During a menu
    // callback it must not be called directly; scheduleMenus defers it.
    void rebuildMenus() {
        if (!g::isHandle(fig_)) return;
        QMenuBar* bar = win_->menuBar();
        bar->clear();
        actions_.clear();
        const auto tops = menuChildren(fig_);
        bool any = false;
        for (Handle k : tops) {
            if (str(k, "Visible") != "on") continue;
            any = true;
            QMenu* m = bar->addMenu(QString::fromStdString(str(k, "Label")));
            QObject::connect(m, &QMenu::aboutToShow, m, [k] { guarded([&] { ev::press(k); }); });
            fillMenu(m, k);
            m->menuAction()->setEnabled(str(k, "Enable") == "on");
            actions_[k] = m->menuAction();
        }
        if (!any && takesStandardMenu()) {
            any = true;
            addStandardMenu(bar);
        }
        const bool was = !bar->isHidden();
        bar->setVisible(any);
        // The figure's client area stays where it is, so a bar that appears or goes changes the
        // height and the top edge of the window.
        if (was != any) placeWindow();
    }

    // A figure the program draws into (an export picture, a separate plot)
    // with no menu of its own gets the standard one, so that its picture can
    // be saved; the program's own windows have the controls they were laid
    // out with.
    bool takesStandardMenu() const {
        return str(fig_, "MenuBar") == "figure" && gui::layoutOf(fig_).empty() && !gui::dialogKind(fig_);
    }

    void addStandardMenu(QMenuBar* bar) {
        QMenu* file = bar->addMenu("File");
        const Handle fig = fig_;
        QObject::connect(file->addAction("Save As..."), &QAction::triggered, file, [fig] {
            guarded([&] { saveFigureAs(fig); });
        });
        // As the close box: the figure's close request decides. The view may
        // go with it, so nothing of it is used afterwards.
        QObject::connect(file->addAction("Close"), &QAction::triggered, file, [fig] {
            guarded([&] {
                if (g::isHandle(fig)) ev::closeBox(fig);
            });
        });
    }

    QAction* actionOf(Handle h) const {
        auto it = actions_.find(h);
        return it == actions_.end() ? nullptr : it->second.data();
    }

private:
    // QSlider holds whole numbers only, so Min to Max is cut into this many steps; a range of 5 is
    // resolved to 0.0005.
    static constexpr int kSliderSteps = 10000;
    QtFrontend::Impl* impl_;
    Handle fig_;
    FigureWindow* win_ = nullptr;
    Canvas* canvas_ = nullptr;
    std::map<Handle, Control> controls_;
    // An action is deleted along with its menu, and the pointer then turns null.
    std::map<Handle, QPointer<QAction>> actions_;
    bool menusScheduled_ = false;
    QObject guard_; // timers of this view die with it
};

} // namespace detail

namespace {

// --- events of the window ----------------------------------------------------------------

double figureY(const Canvas* c, int qy) { return static_cast<double>(c->height() - qy); }

// The model counts pixels from 1 at the lower left. In a canvas 300 high, Qt's point (0, 299) in
// the bottom row becomes (1, 1), and the top row becomes y = 300.
void Canvas::mousePressEvent(QMouseEvent* e) {
    if (!view_) return;
    const QPoint p = e->position().toPoint();
    guarded([&] { ev::mouseDown(view_->figure(), p.x() + 1, figureY(this, p.y())); });
}

void Canvas::mouseMoveEvent(QMouseEvent* e) {
    if (!view_) return;
    const QPoint p = e->position().toPoint();
    guarded([&] { ev::mouseMove(view_->figure(), p.x() + 1, figureY(this, p.y())); });
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
    // Qt keeps the pointer grabbed while a button is down, so the release
    // arrives here even outside the window.
    if (!view_) return;
    const QPoint p = e->position().toPoint();
    guarded([&] { ev::mouseUp(view_->figure(), p.x() + 1, figureY(this, p.y())); });
}

void FigureWindow::closeEvent(QCloseEvent* e) {
    // The close box asks the figure; its close request decides.
    e->ignore();
    if (closingFromModel || !view_) return;
    // During a computation the close request would run in the middle of it
    // (a save of half-made records, a window deleted under its loop): it
    // runs once the computation is over.
    if (view_->impl()->computing()) {
        view_->impl()->closeLater(view_->figure());
        return;
    }
    // The close request may delete the figure and with it this view, so nothing may use view_
    // after the call.
    guarded([&] { ev::closeBox(view_->figure()); });
}

void FigureWindow::keyPressEvent(QKeyEvent* e) {
    if (!view_) return;
    // Keys a control left unused arrive here too; the figure's handler hears
    // only keys pressed on the figure itself (the controls' own are filtered).
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && focus != view_->canvas()) return;
    const Handle fig = view_->figure();
    guarded([&] { ev::key(fig, keyName(e->key(), e->text()), e->text().toStdString()); });
}

void FigureWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The program's own placements arrive here as well; windowMovedByUser tells them apart.
    if (view_) guarded([&] { view_->windowMovedByUser(); });
}

void FigureWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    if (view_) guarded([&] { view_->windowMovedByUser(); });
}

// Returning true keeps the key from the control. F5 on a button goes to the figure, while the
// space bar stays and presses the button; Return in an edit stays and finishes the entry; a letter
// in a list box stays with the list.
bool FigureWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !view_) return QMainWindow::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool edit = qobject_cast<QLineEdit*>(watched) != nullptr;
    const bool button = qobject_cast<QAbstractButton*>(watched) != nullptr;
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Escape always reaches the figure; Return unless an edit is taking it;
    // other keys only from buttons, which have no use for them.
    if (k->key() == Qt::Key_Escape || (enter && !edit) || (button && !enter && k->key() != Qt::Key_Space)) {
        guarded([&] { ev::key(view_->figure(), keyName(k->key(), k->text()), k->text().toStdString()); });
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace

// --- the front end ------------------------------------------------------------------------------

void QtFrontend::Impl::ensureView(Handle fig) {
    // Calling this again for a figure that has its view does nothing. Platform dialogs have
    // widgets of their own, kept in dialogs.
    if (view(fig) || !g::isHandle(fig) || isPlatformDialog(fig)) return;
    // The view is complete before the map gets its entry, so notices that arrive while it is being
    // built do not find it.
    views[fig] = std::make_unique<FigureView>(this, fig);
}

void QtFrontend::Impl::dropView(Handle fig) {
    auto it = views.find(fig);
    if (it == views.end()) return;
    // The dialogs of a window outlive it: a message still to be read, a
    // computation's progress still running. They stand alone from now on.
    QWidget* win = it->second->window();
    for (auto& [h, w] : dialogs) {
        if (!w || w->parentWidget() != win) continue;
        const bool shown = w->isVisible();
        // As children of the window the dialogs would be deleted with it. setParent hides a
        // widget, hence the show() afterwards, and the flags are passed on because it would
        // otherwise reset them and the dialog would lose its window style.
        w->setParent(nullptr, w->windowFlags());
        if (shown) w->show();
    }
    views.erase(it);
}

QtFrontend::QtFrontend() : d_(std::make_unique<Impl>()) {
    if (!QApplication::instance()) TOVRA_RAISE("The Qt front end needs a QApplication.");
    // The QApplication has just adopted the user's locale, LC_NUMERIC
    // included; under a decimal-comma locale the C library's number
    // conversions (those of libmatio and any other library the program
    // calls) would then write and read commas. The program's own number
    // texts never depend on it; the rest of the locale stays the user's.
    std::setlocale(LC_NUMERIC, "C");
    d_->self = this;
    // Figures may be hidden and shown again, so the last window to vanish must not end the event
    // loop.
    QApplication::setQuitOnLastWindowClosed(false);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect geo = s->geometry();
        // In the model's form [1 1 width height], for example [1 1 1920 1080].
        g::storeComputed(g::kRoot, "ScreenSize", Value::row({1, 1, static_cast<double>(geo.width()),
                                                             static_cast<double>(geo.height())}));
        g::storeComputed(g::kRoot, "ScreenPixelsPerInch", Value(s->logicalDotsPerInch()));
    }
    const QColor window = QApplication::palette().color(QPalette::Window);
    g::set(g::kRoot, "defaultUicontrolBackgroundColor", Value::row({window.redF(), window.greenF(), window.blueF()}));
    // Each hook that is replaced here is kept, and the destructor puts it back.
    d_->previousFrontend = gui::setFrontend(this);
    d_->previousProgress = setProgress(&d_->progress);
    gui::installCallbackErrorHandler();
    // Holds a plain pointer to the Impl, so the observer has to be replaced before the Impl is
    // destroyed.
    d_->previousReturnObserver = g::setCallbackReturnObserver([impl = d_.get()] { impl->computationMayBeOver(); });
    g::addObserver(this);
    // Figures made before the front end existed send no created notice any more. Hidden ones get
    // their view once Visible turns on.
    for (Handle f : g::figures())
        if (!isPlatformDialog(f) && str(f, "Visible") == "on") d_->ensureView(f);
}

QtFrontend::~QtFrontend() {
    // The end it asked for is over with it.
    if (d_->ending) abandonComputations(false);
    // The hooks are given back before the views go, so that no notice from the model meets a front
    // end half taken down.
    g::removeObserver(this);
    g::setCallbackReturnObserver(std::move(d_->previousReturnObserver));
    setProgress(d_->previousProgress);
    gui::setFrontend(d_->previousFrontend);
    d_->views.clear();
    for (auto& [h, w] : d_->dialogs)
        if (w) w->deleteLater();
    d_->dialogs.clear();
}

void QtFrontend::runUntilNoFigures() {
    // Without figures there would be no deletion left to end the loop.
    if (g::figures().empty() || d_->ending) return;
    QEventLoop loop;
    d_->mainLoop = &loop;
    loop.exec();
    // The loop is a local object; a later endNow must not find a pointer to it.
    d_->mainLoop = nullptr;
}

void QtFrontend::endProgram() {
    // Set before anything else, so that a runUntilNoFigures called from now on returns at once.
    d_->ending = true;
    // A running computation ends at its next progress move, quietly; its
    // figures must stay until then, or it would go on into deleted handles
    // and end on an error.
    abandonComputations(true);
    // A file dialog runs a loop of its own; the figures' windows and the
    // platform's dialogs go with their figures (closing a figure's window
    // would ask its close request's questions).
    auto platformDialog = [this](const QWidget* w) {
        for (const auto& [h, shown] : d_->dialogs)
            if (shown.data() == w) return true;
        return false;
    };
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && !platformDialog(dialog))
            dialog->reject();
    if (d_->computing() && d_->inputStaysRefused()) {
        // Records that endNow is still owed once the computation has ended.
        d_->endAfterComputation = true;
        return;
    }
    d_->endNow();
}

void QtFrontend::Impl::endNow() {
    endAfterComputation = false;
    // Each deletion comes back through deleting, which drops the figure's view. Deleting one
    // figure may take others along, so each handle is tested again. mainLoop is null when the
    // program is not in runUntilNoFigures.
    for (const Handle f : g::figures())
        if (g::isHandle(f)) g::deleteObject(f);
    if (mainLoop) mainLoop->quit();
}

QWidget* QtFrontend::window(Handle figure) const { return d_->window(figure); }

QWidget* QtFrontend::widget(Handle object) const {
    FigureView* v = d_->viewOf(object);
    return v ? v->widgetOf(object) : nullptr;
}

QWidget* QtFrontend::dialog(Handle dlg) const {
    auto it = d_->dialogs.find(dlg);
    return it == d_->dialogs.end() ? nullptr : it->second.data();
}

QImage QtFrontend::grab(Handle figure) {
    FigureView* v = d_->view(figure);
    if (!v) return {};
    // Lets pending layouts and paints happen first, so that the picture shows the latest state. A
    // figure without a view gives a null image.
    QCoreApplication::processEvents();
    return v->window()->grab().toImage();
}

// Takes effect at the next paint of each axes. An empty function brings back the plain box.
void QtFrontend::setAxesPainter(AxesPainter painter) { axesPainter() = std::move(painter); }

void QtFrontend::repaint(Handle axes) {
    if (FigureView* v = d_->viewOf(axes)) v->repaintAxes(axes);
}

QWidget* QtFrontend::Impl::window(Handle fig) const {
    const FigureView* v = view(fig);
    return v ? v->window() : nullptr;
}

// --- following the model ---------------------------------------------------------------------------

void QtFrontend::created(Handle h) {
    if (!g::isHandle(h)) return;
    const std::string t = g::type(h);
    if (t == "figure") {
        // A hidden figure gets no window yet. Children made in the meantime are not lost, since
        // the view's constructor collects those that exist.
        if (!isPlatformDialog(h) && str(h, "Visible") == "on") d_->ensureView(h);
        return;
    }
    if (FigureView* v = d_->viewOf(h)) {
        if (t == "uicontrol" || t == "axes" || t == "uimenu") {
            // Controls and axes count only as direct children of the figure, whereas a menu item
            // may lie at any depth, as it just schedules a rebuild.
            if (g::parentOf(h) == *g::figureOf(h) || t == "uimenu") v->add(h);
        } else if (auto a = g::ancestor(h, "axes")) {
            v->repaintAxes(*a);
        }
    }
}

void QtFrontend::changed(Handle h, const std::string& prop) {
    if (!g::isHandle(h) || h == g::kRoot) return;
    const std::string t = g::type(h);
    if (t == "figure") {
        if (isPlatformDialog(h)) return;
        FigureView* v = d_->view(h);
        if (!v) {
            if (prop == "Visible" && str(h, "Visible") == "on") d_->ensureView(h);
            return;
        }
        // Whether the figure gets the standard menu depends on this property.
        if (prop == "MenuBar") v->scheduleMenus();
        if (prop == "Position" || prop == "Units") {
            // With syncing raised the new position came from the window or was just corrected by
            // placeWindow, and must not be applied again.
            if (!d_->syncing) v->placeWindow();
        } else if (prop != "CurrentPoint" && prop != "CurrentObject" && prop != "CurrentKey" &&
                   prop != "CurrentCharacter" && prop != "CurrentAxes" && prop != "waitstatus" &&
                   prop != "UserData" && prop.find("Fcn") == std::string::npos) {
            // The properties left out above change with each mouse move or key, or concern
            // callbacks and data; none of them shows in the window.
            v->applyFigure();
        }
        if (prop == "Colormap") {
            // The colours an axes draws may depend on the figure's colormap, though no property of
            // the axes has changed.
            for (Handle k : g::allchild(h))
                if (g::type(k) == "axes") v->repaintAxes(k);
        }
        return;
    }
    if (FigureView* v = d_->viewOf(h)) v->changed(h, prop);
}

void QtFrontend::deleting(Handle h) {
    if (!g::isHandle(h)) return;
    const std::string t = g::type(h);
    if (t == "figure") {
        // The view goes first, while the handle is still valid; checkQuit comes after it.
        d_->dropView(h);
        d_->checkQuit();
        return;
    }
    if (FigureView* v = d_->viewOf(h)) {
        if (t == "uicontrol" || t == "axes") v->remove(h);
        else if (t == "uimenu") {
            v->remove(h);
            v->scheduleMenus();
        } else if (auto a = g::ancestor(h, "axes")) {
            // The repaint is only requested here and happens after the object has gone, so the new
            // drawing no longer contains it.
            v->repaintAxes(*a);
        }
    }
}

void QtFrontend::raised(Handle h) {
    if (FigureView* v = d_->view(h)) {
        v->window()->raise();
        v->window()->activateWindow();
    }
}

// --- keys ---------------------------------------------------------------------------------------------

std::string keyName(int key, const QString& text) {
    // These keys carry no text or only a control character, so they are named by their code. Both
    // Enter keys give "return".
    switch (key) {
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "return";
    case Qt::Key_Space: return "space";
    case Qt::Key_Tab: return "tab";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    case Qt::Key_Insert: return "insert";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    case Qt::Key_Up: return "uparrow";
    case Qt::Key_Down: return "downarrow";
    case Qt::Key_Left: return "leftarrow";
    case Qt::Key_Right: return "rightarrow";
    case Qt::Key_Shift: return "shift";
    case Qt::Key_Control: return "control";
    case Qt::Key_Alt: return "alt";
    default: break;
    }
    // The codes of the function keys follow one another, so the distance from F1 gives the number:
    // F5 is 4 away and becomes "f5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 'f' + std::to_string(key - Qt::Key_F1 + 1);
    // Shift makes no difference to the name, "b" for B as well; the typed character goes to the
    // handler separately.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
    // Other keys are named by what they type, such as "+". A key that types nothing gets an empty
    // name.
    return text.toLower().toStdString();
}

} // namespace platform::qt
