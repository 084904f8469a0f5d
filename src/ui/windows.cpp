#include "ui/windows.h"

#include <QKeySequence>
#include <QShortcut>

#include "core/help_contexts.h"
#include "ui/parameters_window.h"
#include "ui/passport_window.h"
#include "ui/pictures_window.h"
#include "ui/qt_prompts.h"
#include "ui/results_window.h"

namespace ui {

namespace {

struct WindowEntry;
using WindowFactory = QWidget* (*)(const WindowEntry&, ks::WorkState&, ks::Prompts&);

struct WindowEntry {
    WindowId id;
    const char* caption;  // UTF-8
    int helpContext;
    WindowFactory make;
};

QWidget* Placeholder(const WindowEntry& e, ks::WorkState&, ks::Prompts&) {
    return new PlaceholderWindow(QString::fromUtf8(e.caption));
}

template <class T>
QWidget* Make(const WindowEntry&, ks::WorkState& state, ks::Prompts& prompts) {
    return new T(state, prompts);
}

// In the order of the ids, which is the order of creation.
constexpr WindowEntry kWindows[] = {
    {WindowId::Help, "Подсказка", 0, Placeholder},
    {WindowId::Parameters, "Параметры обработки", ks::help::kParameters, Make<ParametersWindow>},
    {WindowId::Passport, "Паспорт хроматограммы", ks::help::kPassport, Make<PassportWindow>},
    {WindowId::CalibrationArchive, "Архив градуировок", ks::help::kCalibrationArchive, Placeholder},
    {WindowId::CalibrationGraphs, "Градуировочные графики для актуальных компонентов",
     ks::help::kCalibrationGraphs, Placeholder},
    {WindowId::VerificationX, "Поверка хроматографа по методу X", ks::help::kVerificationX,
     Placeholder},
    {WindowId::VerificationY, "Поверка хроматографа по методу Y", ks::help::kVerificationY,
     Placeholder},
    {WindowId::ResultsDatabases, "Накопление данных по результатам анализов",
     ks::help::kResultsDatabases, Make<ResultsWindow>},
    {WindowId::HtmlProtocols, "Протоколы HTML", ks::help::kHtmlProtocols, Placeholder},
    {WindowId::ExaminedMedia, "Обследуемые среды , ПДК или нормы", ks::help::kExaminedMedia,
     Placeholder},
    {WindowId::SampleSums, "Выборочные суммы", ks::help::kSampleSums, Placeholder},
    {WindowId::ChromatogramModelling, "Моделирование хроматограмм", ks::help::kModellingEmpty,
     Placeholder},
    {WindowId::Pictures, "Изображения", ks::help::kPictures, Make<PicturesWindow>},
    {WindowId::PeakModelling, "Моделирование пиков", ks::help::kPeakModelling, Placeholder},
    {WindowId::SpreadsheetProtocols, "Протоколы в Excel", ks::help::kSpreadsheetProtocols,
     Placeholder},
};
static_assert(std::size(kWindows) == kWindowCount);

constexpr bool IdsInOrder() {
    for (int i = 0; i < kWindowCount; ++i)
        if (static_cast<int>(kWindows[i].id) != i) return false;
    return true;
}
static_assert(IdsInOrder());

// Every window class signals its help request the same way.
template <class T>
bool ConnectHelp(QWidget* w, Windows* windows, int context) {
    auto* t = qobject_cast<T*>(w);
    if (!t) return false;
    QObject::connect(t, &T::HelpRequested, windows,
                     [windows, context] { windows->ShowHelp(context); });
    return true;
}

}  // namespace

PlaceholderWindow::PlaceholderWindow(const QString& caption, QWidget* parent) : QWidget(parent) {
    setWindowTitle(caption);
    resize(480, 320);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit HelpRequested(); });
}

Windows::Windows(ks::WorkState& state, QWidget* mainWindow, ks::Prompts* shared) {
    for (const WindowEntry& e : kWindows) {
        const auto i = static_cast<std::size_t>(e.id);
        if (!shared) prompts_[i] = std::make_unique<QtPrompts>();
        QWidget* w = e.make(e, state, shared ? *shared : *prompts_[i]);
        if (prompts_[i]) prompts_[i]->SetParent(w);
        // A window of the main window rather than a tool window: a tool
        // window lends its keys to the main window's shortcuts.
        if (mainWindow) w->setParent(mainWindow, Qt::Window);
        // Closing the main window ends the program even while these are open.
        w->setAttribute(Qt::WA_QuitOnClose, false);
        windows_[i] = w;
        if (e.id == WindowId::Help) continue;
        const bool connected = ConnectHelp<PlaceholderWindow>(w, this, e.helpContext) ||
                               ConnectHelp<ParametersWindow>(w, this, e.helpContext) ||
                               ConnectHelp<PassportWindow>(w, this, e.helpContext) ||
                               ConnectHelp<PicturesWindow>(w, this, e.helpContext) ||
                               ConnectHelp<ResultsWindow>(w, this, e.helpContext);
        Q_ASSERT(connected);
        (void)connected;
    }
    Get(WindowId::Help)->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

Windows::~Windows() {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) delete it->data();
}

void Windows::Show(WindowId id) {
    QWidget* w = Get(id);
    // Until the program sizes a window, Qt gives it its size hint at every
    // showing and so takes back the size the analyst gave it.
    if (!w->testAttribute(Qt::WA_Resized)) w->resize(w->isVisible() ? w->size() : w->sizeHint());
    w->show();
    w->raise();
    w->activateWindow();
}

void Windows::HideAll() {
    for (QWidget* w : windows_)
        if (w) w->hide();
}

void Windows::ShowHelp(int context) {
    helpSection_ = context;
    Show(WindowId::Help);
}

std::unique_ptr<Windows> CreateSecondaryWindows(ks::WorkState& state, QWidget* mainWindow) {
    return std::make_unique<Windows>(state, mainWindow, nullptr);
}

std::unique_ptr<Windows> CreateSecondaryWindows(ks::WorkState& state, ks::Prompts& prompts,
                                                QWidget* mainWindow) {
    return std::make_unique<Windows>(state, mainWindow, &prompts);
}

}  // namespace ui
