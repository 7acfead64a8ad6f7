#include "tracker/instruments/naming.h"

#include "tracker/tracker.h"

namespace wavelorn::instruments {
namespace {

std::string Fitted(std::string text) {
  text.resize(kDisplayNameLength, ' ');
  return text;
}

// The library's name as stored, blanks or zero bytes included, and its entry number,
// two digits at least. A three-digit number loses its closing parenthesis to the cut.
std::string LibraryName(const song::InstrumentBank& bank, int entry) {
  std::string stored = bank.BankNames[entry];
  stored.resize(song::kBankNameLength, ' ');
  const std::string number = (entry < 10 ? "0" : "") + std::to_string(entry);
  return Fitted(stored + "(" + number + ")");
}

}  // namespace

void NameInstruments(Tracker& tracker) {
  const song::InstrumentBank& bank = tracker.bank;
  for (int i = 0; i < kNamedInstruments; ++i) {
    std::string& name = tracker.naming.InstrumentDisplayNames[i];
    const song::Instrument& instrument = tracker.song.InstrumentTable[i];
    name = Fitted("empty");
    if (song::IsEmptyInstrument(instrument)) continue;
    name = Fitted("Description unknown");
    for (int entry = 1; entry <= bank.BankCount && entry < song::kBankSlots; ++entry) {
      if (song::SameSound(instrument, bank.BankInstruments[entry])) {
        name = LibraryName(bank, entry);
        break;
      }
    }
  }
}

}  // namespace wavelorn::instruments
