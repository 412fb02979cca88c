/*
 * Each of the EXIF properties is paired with the kind of value it holds and, for text, a width, in
 * one constant table fixed at compile time.
 */
#pragma once

#include <array>
#include <string_view>

// The 42 EXIF properties kept in the photo index, in table order. The column of a
// property is "EXIF_" + its name.

namespace vevez {

// DateTime, DateTimeOriginal and DateTimeDigitized are the only Date entries; version and
// sub-second fields are Text.
enum class ExifType { Text, Integer, Float, Date };

struct ExifColumn
{
    std::string_view name;
    ExifType type;
    // Only Text entries carry a width, such as Model at 32 or ExifVersion at 10; every Integer,
    // Float and Date entry has 0 here.
    int size; // characters, for text columns
};

// The length 42 is part of the type: one entry too many fails to compile, while one too few still
// compiles and leaves a trailing element with an empty name, Text type and size 0.
inline constexpr std::array<ExifColumn, 42> kExifColumns{{
    {"ImageDescription", ExifType::Text, 64},
    {"Make", ExifType::Text, 64},
    {"Model", ExifType::Text, 32},
    {"Orientation", ExifType::Integer, 0},
    {"XResolution", ExifType::Float, 0},
    {"YResolution", ExifType::Float, 0},
    {"Software", ExifType::Text, 32},
    {"DateTime", ExifType::Date, 0},
    {"Copyright", ExifType::Text, 64},
    {"ISO", ExifType::Integer, 0},
    {"ExposureTime", ExifType::Float, 0},
    {"FNumber", ExifType::Float, 0},
    {"ExposureProgram", ExifType::Integer, 0},
    {"ExifVersion", ExifType::Text, 10},
    {"DateTimeOriginal", ExifType::Date, 0},
    {"DateTimeDigitized", ExifType::Date, 0},
    {"CompressedBitsPerPixel", ExifType::Float, 0},
    {"ShutterSpeedValue", ExifType::Float, 0},
    {"ApertureValue", ExifType::Float, 0},
    {"BrightnessValue", ExifType::Float, 0},
    {"ExposureBiasValue", ExifType::Float, 0},
    {"MaxApertureValue", ExifType::Float, 0},
    {"SubjectDistance", ExifType::Float, 0},
    {"MeteringMode", ExifType::Integer, 0},
    {"LightSource", ExifType::Integer, 0},
    {"Flash", ExifType::Integer, 0},
    {"FocalLength", ExifType::Float, 0},
    {"SubsecTime", ExifType::Text, 10},
    {"SubsecTimeOriginal", ExifType::Text, 10},
    {"SubsecTimeDigitized", ExifType::Text, 10},
    {"FlashPixVersion", ExifType::Text, 24},
    {"ColorSpace", ExifType::Integer, 0},
    {"ExifImageWidth", ExifType::Integer, 0},
    {"ExifImageHeight", ExifType::Integer, 0},
    {"RelatedSoundFile", ExifType::Text, 32},
    {"FocalPlaneXResolution", ExifType::Float, 0},
    {"FocalPlaneYResolution", ExifType::Float, 0},
    {"FocalPlaneResolutionUnit", ExifType::Integer, 0},
    {"ExposureIndex", ExifType::Float, 0},
    {"SensingMethod", ExifType::Integer, 0},
    {"FileSource", ExifType::Integer, 0},
    {"SceneType", ExifType::Integer, 0},
}};

} // namespace vevez
