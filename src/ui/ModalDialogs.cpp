// SPDX-License-Identifier: Apache-2.0
#include "ui/ModalDialogs.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace ui {

namespace {

// Reports a message box on stderr and then has it closed by the installed answer or, failing that,
// by the operator. The answer is kept in a function-local static, which setAnswer() replaces and
// run() reads.
ModalDialogs::Answer& installedAnswer()
{
    static ModalDialogs::Answer answer;
    return answer;
}

bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

void ModalDialogs::run(QMessageBox& box)
{
    std::fprintf(stderr, "twinfeed: %s: %s\n", qPrintable(box.windowTitle()),
                 qPrintable(box.text()));
    std::fflush(stderr);
    // The answer comes before the display test, so it is also called on the offscreen platform.
    if (installedAnswer()) {
        installedAnswer()(box);
    } else if (hasDisplay()) {
        box.exec();
    }
}

void ModalDialogs::setAnswer(Answer answer)
{
    installedAnswer() = std::move(answer);
}

} // namespace ui
