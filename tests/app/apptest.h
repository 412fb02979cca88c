#pragma once

#include "app/messages.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

// One QApplication for the whole test program (widget tests run offscreen).
inline void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

// The program's message boxes answered by *answer (read at each box) instead of a person,
// their texts kept in *shown.
inline void AnswerMessages(QStringList* shown, const QMessageBox::StandardButton* answer)
{
    vevez::SetMessageHook(
        [shown, answer](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            *shown << text;
            return *answer;
        });
}

// QCoreApplication::exit() stays recorded for the thread: every later QEventLoop::exec(),
// a modal dialog's included, returns at once until the application's own exec() has run.
// A test whose window ended the program runs that exec once, ended from inside, so that
// the dialogs of later tests stay open.
inline void ForgetProgramExit()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
