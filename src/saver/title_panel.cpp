#include "saver/title_panel.h"

#include <string>

#include "saver/logo_strokes.h"
#include "saver/saver_numbers.h"

namespace corridor {

namespace {

const std::string ProductLine = "Quillmark Dreamscreens 1.0";
const std::string Heading = "Hot Keys";
const std::string FirstKeyLine = "F1  A  C  I  M  O  S  T  W  X";
const std::string SecondKeyLine = "0  4   -  ,  .  /  *  #  [";

// The key lines stand centred on the 80-column text grid.
int centredColumn(const std::string& text) { return 40 - static_cast<int>(text.size()) / 2; }

}  // namespace

void drawTitlePanel(Console& con) {
  GraphicsScreen& g = con.graphics();
  g.fillBox(153, 60, 480, 245, 0);
  g.drawBox(153, 60, 480, 245, 15);
  g.drawBox(154, 61, 479, 244, 15);
  g.drawBox(157, 64, 476, 241, 15);
  g.drawBox(158, 65, 475, 240, 15);

  // A blue field of small logo words inside the frame.
  runDrawing(g, "ta0c1");
  for (int y = 68; y <= 238; y += 16) {
    for (int x = 167; x <= 475; x += 80) {
      runDrawing(g, "bm" + numberText(x) + "," + numberText(y));
      runDrawing(g, LogoStrokes);
    }
  }

  // Text cells are opaque: each line shows on a black strip across the logo field.
  con.moveCursor(7, 27);
  con.writeText(ProductLine);
  con.moveCursor(14, 36);
  con.writeLine(Heading);
  con.moveCursor(15, centredColumn(FirstKeyLine));
  con.writeLine(FirstKeyLine);
  con.moveCursor(16, centredColumn(SecondKeyLine));
  con.writeLine(SecondKeyLine);
}

}  // namespace corridor
