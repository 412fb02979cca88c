#pragma once

#include "editor/photosave.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

// The options of the format a photo is being saved in: JPEG quality and progressive
// order, TIFF compression, PNG compression, WebP quality. Formats without options say so.
// The file is written whichever button closes it; the choices are kept when confirmed.

namespace vevez::editor {

class SaveOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    SaveOptionsDialog(const SaveSettings& settings, QWidget* parent = nullptr);
    // The settings with the dialog's choices (the ones passed in when cancelled).
    SaveSettings settings() const;

    QSpinBox *edJpegQuality = nullptr, *edPngCompression = nullptr, *edWebpQuality = nullptr;
    QSpinBox* edJpeg2000Rate = nullptr;
    QCheckBox *cbProgressive = nullptr, *cbTgaRle = nullptr;
    QComboBox* cbTiffCompression = nullptr;

private:
    SaveSettings mSettings;
};

} // namespace vevez::editor
