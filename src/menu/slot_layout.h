// Where the 26 slots stand in the menu list: A to M down the left half of the screen from row 6,
// N to Z down the right half. A slot reads "  [A]   " and then its description; the highlight bar
// starts on the blank before the description. Slots are numbered 1..26.
#pragma once

namespace corridor {

inline constexpr int SlotCount = 26;
inline constexpr int SlotsPerColumn = 13;
inline constexpr int FirstSlotRow = 6;
inline constexpr int SlotColumnWidth = 40;
// As typed in the item editor; a longer one from a hand-edited file is cut to this on the screen.
inline constexpr int DescriptionWidth = 30;
// The widest text under the bar: with a blank either side the bar then ends on the column's last
// cell.
inline constexpr int BarTextWidth = DescriptionWidth + 1;

// 0 for the left column, 1 for the right.
constexpr int columnOfSlot(int i) { return (i - 1) / SlotsPerColumn; }
constexpr int slotRow(int i) { return FirstSlotRow + (i - 1) % SlotsPerColumn; }
// Where "  [A]   " begins.
constexpr int slotColumn(int i) { return 1 + SlotColumnWidth * columnOfSlot(i); }
constexpr int letterColumn(int i) { return slotColumn(i) + 3; }
constexpr int barColumn(int i) { return slotColumn(i) + 7; }
constexpr int descriptionColumn(int i) { return barColumn(i) + 1; }
// The first and last slot of the column that slot i is in.
constexpr int firstSlotOfColumn(int i) { return SlotsPerColumn * columnOfSlot(i) + 1; }
constexpr int lastSlotOfColumn(int i) { return firstSlotOfColumn(i) + SlotsPerColumn - 1; }

}  // namespace corridor
