#include "ui/windows.h"

#include "ui/parameters_window.h"
#include "ui/passport_window.h"
#include "ui/pictures_window.h"

namespace ui {

PlaceholderWindow::PlaceholderWindow(const QString& caption, QWidget* parent) : QWidget(parent) {
    setWindowTitle(caption);
    resize(480, 320);
}

SecondaryWindows::~SecondaryWindows() {
    for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

std::unique_ptr<SecondaryWindows> CreateSecondaryWindows(ks::WorkState& state,
                                                         ks::Prompts& prompts) {
    auto windows = std::make_unique<SecondaryWindows>();
    auto add = [&](QWidget* w) {
        // Closing the main window ends the program even while these are open.
        w->setAttribute(Qt::WA_QuitOnClose, false);
        windows->all.push_back(w);
        return w;
    };
    auto placeholder = [&](const char* caption) {
        add(new PlaceholderWindow(QString::fromUtf8(caption)));
    };

    windows->help = add(new PlaceholderWindow(QString::fromUtf8("Подсказка")));
    windows->help->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    windows->parameters = new ParametersWindow(state, prompts);
    add(windows->parameters);
    windows->passport = new PassportWindow(state, prompts);
    add(windows->passport);
    placeholder("Архив градуировок");
    placeholder("Градуировочные графики для актуальных компонентов");
    placeholder("Поверка хроматографа по методу X");
    placeholder("Поверка хроматографа по методу Y");
    placeholder("Накопление данных по результатам анализов");
    placeholder("Протоколы HTML");
    placeholder("Обследуемые среды , ПДК или нормы");
    placeholder("Выборочные суммы");
    placeholder("Моделирование хроматограмм");
    windows->pictures = new PicturesWindow(state, prompts);
    add(windows->pictures);
    placeholder("Моделирование пиков");
    placeholder("Протоколы в Excel");
    return windows;
}

}  // namespace ui
