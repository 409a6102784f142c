#pragma once

// The maker of the program as the imprint, the version window and the
// suggestion window name it.
namespace Maker {
inline constexpr const char *Name = "Quarnholt GmbH";
inline constexpr const char *Street = "Hafenstraße 17";
inline constexpr const char *Postcode = "28217";
inline constexpr const char *Town = "Bremen";
inline constexpr const char *Country = "Deutschland";
inline constexpr const char *Telephone = "0421 5550-100";
inline constexpr const char *Telefax = "0421 5550-199";
inline constexpr const char *WebHost = "www.quarnholt.example";
// Where suggestions can be handed in when sending them fails.
inline constexpr const char *SuggestionPage = "https://www.quarnholt.example/tarvolo/verbesserung";
} // namespace Maker
