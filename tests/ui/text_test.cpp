// Text on the hall's scale.

#include "ui/text.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <hb-ot.h>
#include <pango/pango.h>

#include <optional>
#include <string>

#include "kit_fixture.hpp"

using namespace velto::ui;
using velto::testing::sizePx;

namespace {

class TextTest : public velto::testing::KitWindow {
 protected:
  // Reads the font the style resolves for the text, not the font Pango ends up drawing, and turns
  // it into CSS px with sizePx. Points count at 96 dpi, so 12.75 pt reads as 17 px.
  static double fontPx(Text& text) { return sizePx(text.get_style_context()->get_font()); }

  // The width axis and weight the first run is drawn with.
  static std::pair<float, int> face(Text& text) {
    // Only the first run is read, so the result is the face of the opening characters. Every text
    // in these tests is one word or more, so there is always a first run.
    PangoLayoutIter* iter = pango_layout_get_iter(text.get_layout()->gobj());
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    // The weight comes from the font Pango actually matched. A style that asks for a weight the
    // face lacks shows up here as the weight really drawn.
    PangoFontDescription* desc = pango_font_describe(run->item->analysis.font);
    int weight = pango_font_description_get_weight(desc);
    pango_font_description_free(desc);
    hb_font_t* hb = pango_font_get_hb_font(run->item->analysis.font);
    unsigned count = 0;
    // These are the design coordinates set on the HarfBuzz font. They are indexed by axis, and
    // count is how many axes have a value.
    const float* coords = hb_font_get_var_coords_design(hb, &count);
    hb_ot_var_axis_info_t axis;
    // Used when the face has no wdth axis or carries no coordinates for it. A face without the
    // axis therefore reads as normal width.
    float wdth = 100;
    if (hb_ot_var_find_axis_info(hb_font_get_face(hb), HB_TAG('w', 'd', 't', 'h'), &axis) &&
        coords && axis.axis_index < count) {
      wdth = coords[axis.axis_index];
    }
    // The iterator is freed only once the run is no longer needed, because the run belongs to the
    // iterator.
    pango_layout_iter_free(iter);
    return {wdth, weight};
  }
};

TEST_F(TextTest, VariantsSetTheirRolesWeightAndWidth) {
  struct Case {
    TextVariant variant;
    float wdth;
    int weight;
  };
  Text body("Přihláška 12", TextVariant::Body), label("Kategorie", TextVariant::Label),
      name("Hvězdičky", TextVariant::Name), num("0123", TextVariant::Num),
      eyebrow("na ploše", TextVariant::Eyebrow);
  show(body, label, name, num, eyebrow);
  // Each text is paired with the width-axis value and weight its variant must draw with. For
  // example, Name draws at wdth 86 and weight 700.
  const std::pair<Text*, Case> cases[] = {{&body, {TextVariant::Body, 100, 400}},
                                          {&label, {TextVariant::Label, 100, 600}},
                                          {&name, {TextVariant::Name, 86, 700}},
                                          {&num, {TextVariant::Num, 78, 600}},
                                          {&eyebrow, {TextVariant::Eyebrow, 100, 700}}};
  for (const auto& [text, c] : cases) {
    // Names the failing text in the report, because the five cases share one loop.
    SCOPED_TRACE(text->content());
    auto [wdth, weight] = face(*text);
    EXPECT_FLOAT_EQ(wdth, c.wdth);
    EXPECT_EQ(weight, c.weight);
  }
}

// The box carries the Xl size class, and each text is checked against root unit 17. Body and Name
// inherit it: 1.75 × 17 = 29.75 px. Label keeps its own 17 px, and Eyebrow keeps 0.8125 × 17 =
// 13.8125 px.
TEST_F(TextTest, OnlyLabelAndEyebrowSetTheirOwnSizeOthersTakeTheSurroundingOne) {
  Gtk::Box around;
  around.get_style_context()->add_class(sizeClass(TextSize::Xl));
  Text body("a"), name("a", TextVariant::Name), label("a", TextVariant::Label),
      eyebrow("a", TextVariant::Eyebrow);
  for (Text* t : {&body, &name, &label, &eyebrow}) around.pack_start(*t, Gtk::PACK_SHRINK);
  show(around);
  EXPECT_NEAR(fontPx(body), 1.75 * 17, 0.01);
  EXPECT_NEAR(fontPx(name), 1.75 * 17, 0.01);
  EXPECT_NEAR(fontPx(label), 17, 0.01);
  EXPECT_NEAR(fontPx(eyebrow), 0.8125 * 17, 0.01);

  body.setSize(TextSize::Hero);
  // Lets the restyle run before the size is read.
  velto::testing::drain();
  EXPECT_NEAR(fontPx(body), 5.5 * 17, 0.01);
  // Sizes follow the root unit. Hero becomes 5.5 × 16 = 88 px, and Name, still inheriting Xl,
  // becomes 1.75 × 16 = 28 px.
  theme_.setRootUnit(16);
  velto::testing::drain();
  EXPECT_NEAR(fontPx(body), 88, 0.01);
  EXPECT_NEAR(fontPx(name), 28, 0.01);
}

// Screens set their texts again at every refresh, and a restyle of a box
// (its ink, a state) reaches every text in it; neither changes what a text
// measures, so neither may lay the window out again.
TEST_F(TextTest, TheSameWordsOrAnInkChangeAroundLayNothingOut) {
  Gtk::Box around;
  Text title("Na ploše", TextVariant::Eyebrow), body("Start 12");
  body.setSize(TextSize::Lg);
  body.setTone(TextTone::Ink2);
  around.pack_start(title, Gtk::PACK_SHRINK);
  around.pack_start(body, Gtk::PACK_SHRINK);
  show(around);
  // Counted only from here on, so the layout done by show() does not count.
  int layouts = 0;
  window_.signal_check_resize().connect([&] { ++layouts; });
  const auto oneFrame = [&] { EXPECT_TRUE(velto::testing::oneFrame(window_)); };

  // Each setter is given exactly the value it already holds, and then the box gains an ink class.
  title.setContent("Na ploše");
  body.setContent("Start 12");
  body.setSize(TextSize::Lg);
  body.setTone(TextTone::Ink2);
  body.setLeading(std::nullopt);
  around.get_style_context()->add_class(css::INK_3);
  // Waits for a whole frame, in which any layout that had been asked for would have run.
  oneFrame();
  EXPECT_EQ(layouts, 0);

  // Different words can measure differently, so this change must lay the window out again.
  body.setContent("Start 13");
  EXPECT_TRUE(velto::testing::pumpUntil([&] { return layouts > 0; }));
}

TEST_F(TextTest, AnEyebrowIsDrawnInCapitalsAndReadAsWritten) {
  Text eyebrow("na ploše", TextVariant::Eyebrow);
  // Only the drawn text is capitalised. Assistive technology still reads the words as written, and
  // a later variant shows them unchanged.
  EXPECT_EQ(eyebrow.get_text(), "NA PLOŠE");
  EXPECT_EQ(velto::testing::accessibleName(eyebrow), "na ploše");
  eyebrow.setVariant(TextVariant::Body);
  EXPECT_EQ(eyebrow.get_text(), "na ploše");
}

TEST_F(TextTest, TheElementKindChangesOnlyWhatIsRead) {
  Text heading("Prezence");
  show(heading);
  // The width is taken before the element changes, to prove that the change leaves the layout
  // alone.
  const int width = heading.get_allocated_width();
  heading.setElement(TextElement::Heading, 2);
  EXPECT_EQ(velto::testing::accessibleRole(heading), ATK_ROLE_HEADING);
  EXPECT_EQ(velto::testing::accessibleAttribute(heading, "level"), "2");
  heading.setElement(TextElement::Paragraph);
  EXPECT_EQ(velto::testing::accessibleRole(heading), ATK_ROLE_PARAGRAPH);
  // A paragraph carries no level attribute, and accessibleAttribute returns the empty string when
  // an attribute is absent.
  EXPECT_EQ(velto::testing::accessibleAttribute(heading, "level"), "");
  velto::testing::drain();
  EXPECT_EQ(heading.get_allocated_width(), width);
}

TEST_F(TextTest, TonesAreTheThreeInks) {
  Text text("Sekundární");
  struct Case {
    TextTone tone;
    Rgba ink;
  };
  show(text);
  for (const Case& c : {Case{TextTone::Ink, color::INK}, Case{TextTone::Ink2, color::INK_2},
                        Case{TextTone::Ink3, color::INK_3}}) {
    text.setTone(c.tone);
    Gdk::RGBA ink = text.get_style_context()->get_color();
    // The 16-bit channel shifted right by 8 is compared with the token's 8-bit channel.
    EXPECT_EQ(ink.get_red_u() >> 8, c.ink.r);
    EXPECT_EQ(ink.get_green_u() >> 8, c.ink.g);
    EXPECT_EQ(ink.get_blue_u() >> 8, c.ink.b);
  }
}

}  // namespace
