#include "ui/wrap_width.hpp"

#include <algorithm>

namespace velto::ui {

namespace {

GtkWidgetClass* labelClass() {
  return GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_LABEL));
}

// GTK's width of one character for `width-chars`: the wider of an average
// letter and an average digit in the label's own face.
int charPixels(PangoLayout* layout) {
  PangoContext* context = pango_layout_get_context(layout);
  PangoFontMetrics* metrics = pango_context_get_metrics(
      context, pango_context_get_font_description(context), pango_context_get_language(context));
  const int width = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                             pango_font_metrics_get_approximate_digit_width(metrics));
  pango_font_metrics_unref(metrics);
  return width;
}

// The words laid out on one line: both widths (Pango units), the height and
// the baseline (pixels).
struct OneLine {
  int narrowest = 0;
  int natural = 0;
  int height = 0;
  int baseline = 0;
};

// One pass over the clusters of the words on one line: the widest run
// between two places a line may break, spaces not counted.
OneLine layOut(GtkLabel* label) {
  PangoLayout* layout = pango_layout_copy(gtk_label_get_layout(label));
  pango_layout_set_width(layout, -1);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);

  const PangoWrapMode mode = gtk_label_get_line_wrap_mode(label);
  int attrCount = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
  const char* text = pango_layout_get_text(layout);
  int widest = 0;
  int run = 0;
  int widestCluster = 0;
  long at = 0;
  int counted = 0;  // bytes up to `at`
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    const int index = pango_layout_iter_get_index(iter);
    at += g_utf8_pointer_to_offset(text + counted, text + index);
    counted = index;
    PangoRectangle cluster;
    pango_layout_iter_get_cluster_extents(iter, nullptr, &cluster);
    if (at >= attrCount) break;
    const PangoLogAttr& a = attrs[at];
    const bool breaks = mode == PANGO_WRAP_CHAR ? a.is_char_break : a.is_line_break;
    if (breaks) run = 0;
    if (!a.is_white) {
      run += cluster.width;
      widestCluster = std::max(widestCluster, cluster.width);
    }
    widest = std::max(widest, run);
  } while (pango_layout_iter_next_cluster(iter));
  pango_layout_iter_free(iter);

  OneLine w;
  w.natural = logical.width;
  // Where a word may break between letters, GTK's narrowest layout holds a
  // letter (or `width-chars` characters) a line; its hyphen is not counted.
  w.narrowest = mode == PANGO_WRAP_WORD ? widest : widestCluster;
  const int chars = gtk_label_get_width_chars(label);
  if (chars > 0) {
    const int least = charPixels(layout) * chars;
    w.natural = std::max(w.natural, least);
    w.narrowest = std::max(w.narrowest, least);
  }
  w.narrowest = std::min(w.narrowest, w.natural);
  w.height = PANGO_PIXELS_CEIL(logical.height);
  w.baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
  g_object_unref(layout);
  return w;
}

GQuark oneLineQuark() {
  static const GQuark quark = g_quark_from_static_string("velto-one-line");
  return quark;
}

GQuark followedQuark() {
  static const GQuark quark = g_quark_from_static_string("velto-one-line-followed");
  return quark;
}

void forget(GObject* label) {
  g_object_set_qdata(label, oneLineQuark(), nullptr);
}

// GTK asks for the widths and the heights apart, each of which laid a copy of
// the words out anew: they are laid out once, until the label's words,
// properties or style change.
OneLine oneLine(GtkLabel* label) {
  GObject* object = G_OBJECT(label);
  if (const auto* kept = static_cast<const OneLine*>(g_object_get_qdata(object, oneLineQuark()))) {
    return *kept;
  }
  if (!g_object_get_qdata(object, followedQuark())) {
    g_object_set_qdata(object, followedQuark(), GINT_TO_POINTER(1));
    g_signal_connect(object, "notify",
                     G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer) { forget(o); }), nullptr);
    for (const char* signal : {"style-updated", "direction-changed", "screen-changed"}) {
      g_signal_connect_swapped(object, signal, G_CALLBACK(forget), object);
    }
  }
  const OneLine w = layOut(label);
  g_object_set_qdata_full(object, oneLineQuark(), new OneLine(w),
                          [](gpointer kept) { delete static_cast<OneLine*>(kept); });
  return w;
}

// What GTK's box model adds to the words across or down: margin, border and
// padding, and a least size from the style sheet. `before` is what comes
// above the words (for a baseline).
struct Box {
  int extra = 0;
  int before = 0;
  int least = 0;
};

Box boxOf(GtkWidget* widget, GtkOrientation orientation) {
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  const GtkStateFlags state = gtk_style_context_get_state(style);
  GtkBorder margin, border, padding;
  gtk_style_context_get_margin(style, state, &margin);
  gtk_style_context_get_border(style, state, &border);
  gtk_style_context_get_padding(style, state, &padding);
  Box box;
  if (orientation == GTK_ORIENTATION_HORIZONTAL) {
    box.extra =
        margin.left + margin.right + border.left + border.right + padding.left + padding.right;
    gtk_style_context_get(style, state, "min-width", &box.least, nullptr);
  } else {
    box.before = margin.top + border.top + padding.top;
    box.extra = box.before + margin.bottom + border.bottom + padding.bottom;
    gtk_style_context_get(style, state, "min-height", &box.least, nullptr);
  }
  return box;
}

bool measuredByGtk(GtkLabel* label) {
  return !gtk_label_get_line_wrap(label) || gtk_label_get_max_width_chars(label) > -1 ||
         gtk_label_get_ellipsize(label) != PANGO_ELLIPSIZE_NONE ||
         gtk_label_get_angle(label) != 0.0;
}

void preferredWidth(GtkWidget* widget, int* minimum, int* natural) {
  GtkLabel* label = GTK_LABEL(widget);
  if (measuredByGtk(label)) {
    labelClass()->get_preferred_width(widget, minimum, natural);
    return;
  }
  const OneLine w = oneLine(label);
  const Box box = boxOf(widget, GTK_ORIENTATION_HORIZONTAL);
  *minimum = std::max(PANGO_PIXELS_CEIL(w.narrowest), box.least) + box.extra;
  *natural = std::max(PANGO_PIXELS_CEIL(w.natural), box.least) + box.extra;
}

// Asked with no width, GTK gives a label that may wrap the height of its
// words on one line (the lower of its narrowest and widest layouts).
void oneLineHeight(GtkWidget* widget, int* height, int* baseline) {
  const OneLine w = oneLine(GTK_LABEL(widget));
  const Box box = boxOf(widget, GTK_ORIENTATION_VERTICAL);
  *height = std::max(w.height, box.least) + box.extra;
  *baseline = w.baseline + box.before + std::max(0, box.least - w.height) / 2;
}

void preferredHeight(GtkWidget* widget, int* minimum, int* natural) {
  if (measuredByGtk(GTK_LABEL(widget))) {
    labelClass()->get_preferred_height(widget, minimum, natural);
    return;
  }
  int baseline = 0;
  oneLineHeight(widget, minimum, &baseline);
  *natural = *minimum;
}

void preferredHeightAndBaseline(GtkWidget* widget, int width, int* minimum, int* natural,
                                int* minimumBaseline, int* naturalBaseline) {
  if (width >= 0 || measuredByGtk(GTK_LABEL(widget))) {
    labelClass()->get_preferred_height_and_baseline_for_width(widget, width, minimum, natural,
                                                              minimumBaseline, naturalBaseline);
    return;
  }
  int baseline = 0;
  oneLineHeight(widget, minimum, &baseline);
  *natural = *minimum;
  if (minimumBaseline) *minimumBaseline = baseline;
  if (naturalBaseline) *naturalBaseline = baseline;
}

// A label laid out level is as wide at any height.
void preferredWidthForHeight(GtkWidget* widget, int height, int* minimum, int* natural) {
  if (measuredByGtk(GTK_LABEL(widget))) {
    labelClass()->get_preferred_width_for_height(widget, height, minimum, natural);
    return;
  }
  preferredWidth(widget, minimum, natural);
}

}  // namespace

void measureWrapOnOneLine(GtkWidgetClass* klass) {
  klass->get_preferred_width = preferredWidth;
  klass->get_preferred_width_for_height = preferredWidthForHeight;
  klass->get_preferred_height = preferredHeight;
  klass->get_preferred_height_and_baseline_for_width = preferredHeightAndBaseline;
}

WrapLabel::WrapLabel()
    : Glib::ObjectBase("VeltoWrapLabel"), Glib::ExtraClassInit([](void* klass, void*) {
        measureWrapOnOneLine(GTK_WIDGET_CLASS(klass));
      }) {}

}  // namespace velto::ui
