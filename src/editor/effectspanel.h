/*
 * Holds the widgets of the "Efeitos" bar as plain pointers in one struct, so the window's code and
 * tests can reach each control by its design name. The struct only refers to these widgets and
 * creates none, and every member starts null until filled. Forward declarations are enough,
 * because only pointers are stored.
 */
#pragma once

// The controls of the "Efeitos" bar, by their design names, for the window's commands
// and for tests. Internal to the editor window's files.

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace vevez::editor {

// Members are named exactly as the controls; a pointer left null means that control was not set.
struct EffectsControls
{
    QWidget *TSRealce1 = nullptr, *TSRealce2 = nullptr, *TSWhiteBalance = nullptr,
            *TSSharp = nullptr, *TSLumSat = nullptr, *TSContraste = nullptr, *TSGamma = nullptr,
            *TSEquHist = nullptr, *TSBWTher = nullptr, *TSBWED = nullptr, *TSNCores = nullptr,
            *TSChangeRGB = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QLineEdit *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    QPushButton *btGrayWorld = nullptr, *btWhiteAuto = nullptr, *btWhiteOffset = nullptr,
                *btDefWhitePoint = nullptr;
    QSlider *NT_Intensidade = nullptr, *NT_Taxa = nullptr, *SL_Saturacao = nullptr,
            *SL_Luminosidade = nullptr, *CT_Contraste = nullptr;
    QLineEdit* edGammaValue = nullptr;
    QCheckBox *cbGRed = nullptr, *cbGGreen = nullptr, *cbGBlue = nullptr;
    QPushButton* btGamma = nullptr;
    // Two groups of three line edits, zero-initialised by the empty braces.
    QLineEdit *eh_m[3] = {}, *eh_mx[3] = {};
    QPushButton* btEquHist = nullptr;
    QLineEdit* edThreshold = nullptr;
    QPushButton* btBWThreshold = nullptr;
    QLineEdit *edPBEDTaxa = nullptr, *edPBEDSuavidade = nullptr, *edPBEDAbertura = nullptr,
              *edPBEDEspessura = nullptr;
    QComboBox* edPBEDFactorH = nullptr;
    QPushButton* btPBEdge = nullptr;
    QLineEdit* edNCores = nullptr;
    QComboBox* edNCoresM = nullptr;
    QPushButton* btNCores = nullptr;
    // Three combo boxes, zero-initialised like the arrays above.
    QComboBox* RGB[3] = {};
    QPushButton* btRGBOrder = nullptr;
};

} // namespace vevez::editor
