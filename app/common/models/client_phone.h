#pragma once

// How a typed phone number becomes a client's identifier. The counter sale,
// the debt take-over, the subscribers and the contact import all key the
// client record this way, so one client never has two records.

#include <QString>

namespace zerya::models {

// The national number: the digits only, without an international "00",
// then a leading "243" dropped, then one leading "0" dropped.
QString numeroNational(const QString& typed);

// "243" and the nine national digits when the number is a Congolese one
// (typed "+243 81…", "00243 81…", "081…" or "81…"); otherwise every digit
// as typed, an international "00" dropped as "+" is ("0033 6…" is "336…").
QString idClientDepuisTelephone(const QString& typed);

// A client's number as every document shows it: "+" and its identifier
// ("0810000222", "243810000222" and "+243 810 000 222" all read
// "+243810000222"); a text of fewer than 8 digits stays as typed, trimmed.
QString telephoneAffiche(const QString& typed);

} // namespace zerya::models
