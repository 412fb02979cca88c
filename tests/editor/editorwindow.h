#pragma once

#include "editor/tfeditphotos.h"

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

namespace vevez::editor {

// The editor window on one photo, shown, with the settings file given; what it reports
// and asks goes to the test's functions.
inline std::unique_ptr<TFEditPhotos>
ShowEditorOn(const EditorServices& services, const QString& settingsFile, const QString& photo,
             std::function<void(const QString&)> report,
             std::function<QMessageBox::StandardButton(const QString&)> answer)
{
    auto window = std::make_unique<TFEditPhotos>(services);
    window->IniFileName = settingsFile;
    window->FileList = {photo};
    window->FileName = photo;
    window->setErrorReporter(std::move(report));
    window->setQuestion(
        [answer = std::move(answer)](const QString& text, QMessageBox::StandardButtons) {
            return answer(text);
        });
    window->show();
    return window;
}

} // namespace vevez::editor
