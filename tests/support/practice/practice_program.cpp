// A small stand-in for a practice management program, used by the desktop tests: one window
// with the kinds of fields such programs have. A test drives it over standard input, one
// command a line, and gets one answer line for each on standard output:
//
//   focus NAME              -> "ok"              gives NAME the keyboard focus (and the window)
//   set NAME JSON-STRING    -> "ok"              replaces the field's text, caret at the end
//   get NAME                -> JSON-STRING       the field's text
//   select NAME START END   -> "ok"              selects characters [START, END)
//   clip-set JSON-OBJECT    -> "ok"              owns the clipboard, offering each target of
//                                                the object with its base64 bytes, as a user's
//                                                copy from another program does
//   clip-get TARGET         -> JSON              the clipboard's bytes for TARGET in base64, or
//                                                null when its owner does not offer them
//   quit                    -> (exits)
//
// Any other line answers "error ...". On start it prints "ready" once its window is active.
// Fields: entry, notes (multi-line), limited (10 characters), readonly, password, button,
// rewriting (turns every inserted text into capitals), ignoring (swallows every paste, as a
// program that filters its input does), stamping (after text arrives it puts a stamp in
// front of it and copies "their copy" to the clipboard, as a program that logs and copies
// an entry does).

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

std::map<std::string, GtkWidget*> g_fields;
GtkWidget* g_window = nullptr;
bool g_ready_sent = false;
bool g_scripted = false;  // the test itself is changing a field: no field behaviour runs

void answer(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

GtkTextBuffer* buffer_of(GtkWidget* widget) {
  return GTK_IS_TEXT_VIEW(widget) ? gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)) : nullptr;
}

std::string text_of(GtkWidget* widget) {
  if (GtkTextBuffer* buffer = buffer_of(widget)) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    std::string result = text;
    g_free(text);
    return result;
  }
  if (GTK_IS_ENTRY(widget)) return gtk_entry_get_text(GTK_ENTRY(widget));
  return gtk_button_get_label(GTK_BUTTON(widget));
}

void set_text(GtkWidget* widget, const std::string& text) {
  g_scripted = true;
  if (GtkTextBuffer* buffer = buffer_of(widget)) {
    gtk_text_buffer_set_text(buffer, text.c_str(), -1);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_place_cursor(buffer, &end);
  } else if (GTK_IS_ENTRY(widget)) {
    gtk_entry_set_text(GTK_ENTRY(widget), text.c_str());
    gtk_editable_set_position(GTK_EDITABLE(widget), -1);
  }
  g_scripted = false;
}

void select_range(GtkWidget* widget, int start, int end) {
  if (GtkTextBuffer* buffer = buffer_of(widget)) {
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer, &a, start);
    gtk_text_buffer_get_iter_at_offset(buffer, &b, end);
    gtk_text_buffer_select_range(buffer, &b, &a);
  } else if (GTK_IS_EDITABLE(widget)) {
    gtk_editable_select_region(GTK_EDITABLE(widget), start, end);
  }
}

// What this program offers on the clipboard while it owns it: target name -> bytes.
std::map<std::string, std::string> g_offered;

void offer_target(GtkClipboard*, GtkSelectionData* data, guint index, gpointer) {
  auto it = g_offered.begin();
  std::advance(it, index);
  gtk_selection_data_set(data, gdk_atom_intern(it->first.c_str(), FALSE), 8,
                         reinterpret_cast<const guchar*>(it->second.data()), static_cast<gint>(it->second.size()));
}

std::string set_clipboard(const std::string& json) {
  nlohmann::json entries = nlohmann::json::parse(json, nullptr, false);
  if (!entries.is_object() || entries.empty()) return "error clip-set needs a JSON object of targets";
  g_offered.clear();
  for (const auto& [target, encoded] : entries.items()) {
    if (!encoded.is_string()) return "error clip-set needs base64 text for " + target;
    gsize length = 0;
    guchar* bytes = g_base64_decode(encoded.get<std::string>().c_str(), &length);
    g_offered[target] = std::string(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
  }
  std::vector<GtkTargetEntry> targets;
  guint index = 0;
  for (auto& [target, bytes] : g_offered) targets.push_back({const_cast<gchar*>(target.c_str()), 0, index++});
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!gtk_clipboard_set_with_data(clipboard, targets.data(), static_cast<guint>(targets.size()), offer_target,
                                   nullptr, nullptr)) {
    return "error the clipboard could not be taken";
  }
  return "ok";
}

std::string read_clipboard(const std::string& target) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target.c_str(), FALSE));
  if (data == nullptr) return "null";
  const gint length = gtk_selection_data_get_length(data);
  std::string answer = "null";
  if (length >= 0) {
    gchar* encoded = g_base64_encode(gtk_selection_data_get_data(data), static_cast<gsize>(length));
    answer = nlohmann::json(std::string(encoded)).dump();
    g_free(encoded);
  }
  gtk_selection_data_free(data);
  return answer;
}

std::string run_command(const std::string& line) {
  std::istringstream in(line);
  std::string verb, name;
  in >> verb;
  if (verb == "quit") {
    gtk_main_quit();
    return "ok";
  }
  if (verb == "clip-set") {
    std::string rest;
    std::getline(in, rest);
    return set_clipboard(rest);
  }
  if (verb == "clip-get") {
    std::string target;
    in >> target;
    return read_clipboard(target);
  }
  in >> name;
  const auto found = g_fields.find(name);
  if (found == g_fields.end()) return "error unknown field " + name;
  GtkWidget* widget = found->second;
  if (verb == "focus") {
    gtk_window_present(GTK_WINDOW(g_window));
    gtk_widget_grab_focus(widget);
    // Focusing an entry selects its text; tests want the caret at the end instead.
    if (GTK_IS_ENTRY(widget)) gtk_editable_set_position(GTK_EDITABLE(widget), -1);
    return "ok";
  }
  if (verb == "get") return nlohmann::json(text_of(widget)).dump();
  if (verb == "set") {
    std::string rest;
    std::getline(in, rest);
    try {
      set_text(widget, nlohmann::json::parse(rest).get<std::string>());
    } catch (const std::exception& error) {
      return std::string("error ") + error.what();
    }
    return "ok";
  }
  if (verb == "select") {
    int start = 0, end = 0;
    if (!(in >> start >> end)) return "error select needs START END";
    select_range(widget, start, end);
    return "ok";
  }
  return "error unknown command " + verb;
}

gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    gtk_main_quit();
    return FALSE;
  }
  if (line != nullptr) {
    std::string text(line, length);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) answer(run_command(text));
  }
  return TRUE;
}

// Turns inserted text into capitals, as some programs do with codes and names.
void on_rewriting_insert(GtkEditable* editable, const gchar* text, gint length, gint* position,
                         gpointer) {
  if (g_scripted) return;
  gchar* upper = g_utf8_strup(text, length);
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(on_rewriting_insert), nullptr);
  gtk_editable_insert_text(editable, upper, -1, position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(on_rewriting_insert), nullptr);
  g_signal_stop_emission_by_name(editable, "insert-text");
  g_free(upper);
}

void on_ignoring_paste(GtkEntry* entry, gpointer) { g_signal_stop_emission_by_name(entry, "paste-clipboard"); }

bool g_stamp_pending = false;

gboolean stamp_and_copy(gpointer entry) {
  const std::string stamped = std::string("[stamped] ") + gtk_entry_get_text(GTK_ENTRY(entry));
  gtk_entry_set_text(GTK_ENTRY(entry), stamped.c_str());
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "their copy", -1);
  g_stamp_pending = false;
  return G_SOURCE_REMOVE;
}

void on_stamping_insert(GtkEditable* editable, const gchar*, gint, gint*, gpointer) {
  if (g_stamp_pending || g_scripted) return;
  g_stamp_pending = true;
  // Ahead of the accessibility bus's next request, so no reading sees the text unstamped
  // after the paste has been handled.
  g_idle_add_full(G_PRIORITY_HIGH, stamp_and_copy, editable, nullptr);
}

void on_active_changed(GObject*, GParamSpec*, gpointer) {
  if (!g_ready_sent && gtk_window_is_active(GTK_WINDOW(g_window))) {
    g_ready_sent = true;
    answer("ready");
  }
}

// `placed` is what goes in the grid when the field sits inside another widget (a scroller).
GtkWidget* labelled(GtkGrid* grid, int row, const char* label_text, const char* name, GtkWidget* field,
                    GtkWidget* placed = nullptr) {
  GtkWidget* label = gtk_label_new(label_text);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_grid_attach(grid, label, 0, row, 1, 1);
  if (placed == nullptr) placed = field;
  gtk_widget_set_hexpand(placed, TRUE);
  gtk_grid_attach(grid, placed, 1, row, 1, 1);
  // The accessible name is what the program's field name becomes.
  atk_object_set_name(gtk_widget_get_accessible(field), label_text);
  g_fields[name] = field;
  return field;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* title = argc > 1 ? argv[1] : "Practice records";

  g_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(g_window), title);
  gtk_window_set_default_size(GTK_WINDOW(g_window), 560, 420);
  gtk_window_move(GTK_WINDOW(g_window), 360, 120);
  g_signal_connect(g_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
  gtk_container_add(GTK_CONTAINER(g_window), grid);
  GtkGrid* g = GTK_GRID(grid);

  labelled(g, 0, "Subjective", "entry", gtk_entry_new());

  GtkWidget* notes = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(notes), GTK_WRAP_WORD_CHAR);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_size_request(scroller, -1, 160);
  gtk_container_add(GTK_CONTAINER(scroller), notes);
  labelled(g, 1, "Clinical notes", "notes", notes, scroller);

  GtkWidget* limited = labelled(g, 2, "Weight", "limited", gtk_entry_new());
  gtk_entry_set_max_length(GTK_ENTRY(limited), 10);

  GtkWidget* readonly = labelled(g, 3, "Record number", "readonly", gtk_entry_new());
  gtk_entry_set_text(GTK_ENTRY(readonly), "R-1042");
  gtk_editable_set_editable(GTK_EDITABLE(readonly), FALSE);

  GtkWidget* password = labelled(g, 4, "Password", "password", gtk_entry_new());
  gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);

  labelled(g, 5, "Save", "button", gtk_button_new_with_label("Save"));

  GtkWidget* rewriting = labelled(g, 6, "Code", "rewriting", gtk_entry_new());
  g_signal_connect(rewriting, "insert-text", G_CALLBACK(on_rewriting_insert), nullptr);

  GtkWidget* ignoring = labelled(g, 7, "Reference", "ignoring", gtk_entry_new());
  g_signal_connect(ignoring, "paste-clipboard", G_CALLBACK(on_ignoring_paste), nullptr);

  GtkWidget* stamping = labelled(g, 8, "Log entry", "stamping", gtk_entry_new());
  g_signal_connect_after(stamping, "insert-text", G_CALLBACK(on_stamping_insert), nullptr);

  g_signal_connect(g_window, "notify::is-active", G_CALLBACK(on_active_changed), nullptr);
  gtk_widget_show_all(g_window);
  gtk_widget_grab_focus(g_fields["entry"]);
  gtk_window_present(GTK_WINDOW(g_window));

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
  gtk_main();
  return 0;
}
