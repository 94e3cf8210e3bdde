// Lsx files carry the settings of one store, and a few data items that say whose they are, as UTF-8 XML:
//
//     <ORVANEV2Settings>
//         <Settings><kOvSet_EQState Value="1" /> ...</Settings>
//         <Data><ID><Value>{...}</Value></ID> ...</Data>
//     </ORVANEV2Settings>
//
// Arrays are base64 text. Numbers are written and read the same in every locale.
#pragma once

namespace OrvaneSettings::Lsx {

inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kData = "Data";
inline constexpr const char* kValue = "Value";

// Data items
inline constexpr const char* kId = "ID";
inline constexpr const char* kHardwareId = "HWID";
inline constexpr const char* kFormFactor = "FormFactor";

} // namespace OrvaneSettings::Lsx
