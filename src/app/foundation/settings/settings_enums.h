/*
 * Defines the sets of choices held in the settings record and, for each of them, a
 * SettingsEnumTraits specialisation made by one macro. A specialisation carries the type's name as
 * text, a fallback value and a table pairing enumerators with names, so code templated on the
 * enumeration can convert or report any of them through the same three members. The enumerators
 * and the tables are written separately and must be kept in step by hand. The primary template has
 * to be declared by the includes before the macro is used.
 */
#pragma once

#include "pos_terminal.h"
#include "settings_enum.h"

// The enumerations of the device settings record other than the terminal kind.

enum class PrinterType { bluetooth, ip };
enum class PrinterPaperSize { mm58, mm80 };
enum class AiMode { disabled, app7 };
enum class AiModelProfile { rapido, medio, lento };
enum class AiResource { openai, googleSpeech, iar };
enum class VoiceInputMode { button, conversation };
enum class ResponseMode { voiceAndText, textOnly };
enum class TestCountry { automatic, portugal, brazil, pardeno };
enum class BiometricLoginMode { automatic, button };
// A new protocol needs three edits: the enumerator here, its pair in the traits table below and
// the count of 11 given there. An enumerator left without a pair still compiles, but the table
// then holds no name for it.
enum class ScaleProtocol {
    genericAsciiStable,
    genericAsciiRequest,
    toledoPrix,
    urano,
    filizola,
    cas,
    epelsa,
    dibal,
    bizerba,
    mettlerToledo,
    averyBerkel
};
enum class ScaleParity { none, odd, even };

// The last parameter is variadic because the preprocessor splits a braced pair at its comma;
// __VA_ARGS__ puts the pieces back together. N must equal the number of pairs: too many pairs fail
// to compile, but too few leave the tail value-initialised. ScaleParity with N set to 4, for
// instance, would end in a pair of none and a null name.
#define VL_SETTINGS_ENUM_TRAITS(E, FALLBACK, N, ...)                                                                   \
    template <> struct SettingsEnumTraits<E>                                                                           \
    {                                                                                                                  \
        static constexpr const char *typeName = #E;                                                                    \
        static constexpr E fallback = E::FALLBACK;                                                                     \
        static constexpr std::array<std::pair<E, const char *>, N> names{{__VA_ARGS__}};                               \
    };

// The second argument is the fallback, which need not be the first enumerator: AiMode uses app7,
// AiResource googleSpeech, TestCountry pardeno and BiometricLoginMode button. A value-initialised
// variable of those types therefore differs from the fallback.
VL_SETTINGS_ENUM_TRAITS(PrinterType, bluetooth, 2, {PrinterType::bluetooth, "bluetooth"}, {PrinterType::ip, "ip"})
VL_SETTINGS_ENUM_TRAITS(PrinterPaperSize, mm58, 2, {PrinterPaperSize::mm58, "mm58"}, {PrinterPaperSize::mm80, "mm80"})
VL_SETTINGS_ENUM_TRAITS(AiMode, app7, 2, {AiMode::disabled, "disabled"}, {AiMode::app7, "app7"})
VL_SETTINGS_ENUM_TRAITS(AiModelProfile, rapido, 3, {AiModelProfile::rapido, "rapido"}, {AiModelProfile::medio, "medio"},
                        {AiModelProfile::lento, "lento"})
VL_SETTINGS_ENUM_TRAITS(AiResource, googleSpeech, 3, {AiResource::openai, "openai"},
                        {AiResource::googleSpeech, "googleSpeech"}, {AiResource::iar, "iar"})
VL_SETTINGS_ENUM_TRAITS(VoiceInputMode, button, 2, {VoiceInputMode::button, "button"},
                        {VoiceInputMode::conversation, "conversation"})
VL_SETTINGS_ENUM_TRAITS(ResponseMode, voiceAndText, 2, {ResponseMode::voiceAndText, "voiceAndText"},
                        {ResponseMode::textOnly, "textOnly"})
VL_SETTINGS_ENUM_TRAITS(TestCountry, pardeno, 4, {TestCountry::automatic, "automatic"},
                        {TestCountry::portugal, "portugal"}, {TestCountry::brazil, "brazil"},
                        {TestCountry::pardeno, "pardeno"})
VL_SETTINGS_ENUM_TRAITS(BiometricLoginMode, button, 2, {BiometricLoginMode::automatic, "automatic"},
                        {BiometricLoginMode::button, "button"})
VL_SETTINGS_ENUM_TRAITS(ScaleProtocol, genericAsciiStable, 11,
                        {ScaleProtocol::genericAsciiStable, "genericAsciiStable"},
                        {ScaleProtocol::genericAsciiRequest, "genericAsciiRequest"},
                        {ScaleProtocol::toledoPrix, "toledoPrix"}, {ScaleProtocol::urano, "urano"},
                        {ScaleProtocol::filizola, "filizola"}, {ScaleProtocol::cas, "cas"},
                        {ScaleProtocol::epelsa, "epelsa"}, {ScaleProtocol::dibal, "dibal"},
                        {ScaleProtocol::bizerba, "bizerba"}, {ScaleProtocol::mettlerToledo, "mettlerToledo"},
                        {ScaleProtocol::averyBerkel, "averyBerkel"})
VL_SETTINGS_ENUM_TRAITS(ScaleParity, none, 3, {ScaleParity::none, "none"}, {ScaleParity::odd, "odd"},
                        {ScaleParity::even, "even"})

#undef VL_SETTINGS_ENUM_TRAITS

// The AI resource is the one name read in any letter case and after trimming.
AiResource aiResourceFromName(const QString &name);
