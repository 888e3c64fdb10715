/*
 * Owns, reads and serves the X11 CLIPBOARD selection behind an interface of open, empty, set_data,
 * get_data and close. Public calls hand their X work to one thread through on_thread and block for
 * the result; from the end of start until the destructor has joined it, that thread alone uses the
 * display. Writes are staged under open_mutex_ and published as a whole by close, after which
 * serve answers other programs from served_. Content too large for one request goes out in pieces,
 * each sent when the requestor deletes the last. sequence_ counts the changes of owner.
 */
#include "platform/linux/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

#include "common/ascii.h"
#include "common/clipboard_text.h"
#include "common/utf8.h"
#include "platform/linux/x11_connection.h"

namespace quorvel::platform::linux_desktop {
namespace {

// Another program gets this long to answer a request for the clipboard's content.
constexpr int kConvertTimeoutMs = 1000;
// Our own change of owner is confirmed by the server within this time on a live display.
constexpr int kOwnChangeTimeoutMs = 1000;
// A requestor that stops taking the pieces of a large transfer is dropped after this.
constexpr auto kTransferIdle = std::chrono::seconds(5);
// Content larger than this is not read: the engine saves at most 16 MiB per format.
constexpr std::size_t kReadLimitBytes = 16u * 1024u * 1024u + 1;
constexpr ClipboardFormat kFirstRegistered = 0xC000;

std::string utf16le_with_nul(std::string_view utf8_text) {
  return clipboard_text::encode(utf8::to_utf16(utf8_text));
}

// UTF-16 up to its first NUL, as UTF-8; unpaired surrogates become U+FFFD.
std::string utf8_of_utf16le(std::string_view bytes) {
  std::u16string units = clipboard_text::decode(bytes);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
    const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
    // A proper pair is stepped over whole: 0xD83D 0xDE00 stays, while a lone 0xD83D becomes
    // U+FFFD, so from_utf16 gets well-formed units.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      units[i] = 0xFFFD;
    }
  }
  return utf8::from_utf16(units).value_or("");
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::u16string units(bytes.begin(), bytes.end());
  // Latin-1 bytes equal their code points, but where char is signed the copy above turns 0xE9 into
  // 0xFFE9; this pass writes 0x00E9 instead.
  for (std::size_t i = 0; i < bytes.size(); ++i) units[i] = static_cast<unsigned char>(bytes[i]);
  return utf8::from_utf16(units).value_or("");
}

std::size_t max_piece_bytes(Display* display) {
  // The limit comes in units of four bytes, and the extended one is 0 on a server without big
  // requests. 65535 units give 262140 - 1024 = 261116 bytes; larger limits stop at 256 KiB.
  long units = XExtendedMaxRequestSize(display);
  if (units == 0) units = XMaxRequestSize(display);
  // Room for the request's own header.
  return static_cast<std::size_t>(std::min<long>(units * 4 - 1024, 256 * 1024));
}

}  // namespace

// One incremental transfer to one requestor's property. It holds its own copy of the bytes, so it
// runs on after the clipboard changes hands, and sent never exceeds their size.
struct X11Clipboard::Transfer {
  Window requestor = None;
  Atom property = None;
  Atom type = None;
  std::string bytes;
  std::size_t sent = 0;
  bool finished = false;  // the closing empty piece went out
  std::chrono::steady_clock::time_point last_step;
};

Result<std::unique_ptr<X11Clipboard>> X11Clipboard::start() {
  auto display = open_display();
  if (!display) return fail(display.error());
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(*display, &event_base, &error_base)) {
    XCloseDisplay(*display);
    return fail("the X server has no XFixes extension");
  }
  std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard());
  X11Clipboard& c = *clipboard;
  c.display_ = *display;
  c.xfixes_event_base_ = event_base;
  Display* d = c.display_;
  // Never mapped: this window is the selection's owner, the requestor of our reads and the target
  // of the XFixes notices. Its property changes, selected next, drive server_time and incoming
  // pieces.
  c.window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(d, c.window_, PropertyChangeMask);
  c.clipboard_ = intern(d, "CLIPBOARD");
  c.targets_ = intern(d, "TARGETS");
  c.timestamp_ = intern(d, "TIMESTAMP");
  c.incr_ = intern(d, "INCR");
  c.utf8_string_ = intern(d, "UTF8_STRING");
  c.text_plain_utf8_ = intern(d, "text/plain;charset=utf-8");
  c.text_plain_ = intern(d, "text/plain");
  c.text_ = intern(d, "TEXT");
  c.property_ = intern(d, "QUORVEL_CLIPBOARD");
  c.time_property_ = intern(d, "QUORVEL_TIME");
  XFixesSelectSelectionInput(d, c.window_, c.clipboard_,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  XSync(d, False);
  c.wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (c.wake_fd_ < 0) return fail("cannot create the clipboard thread's wake-up");
  // Started last, since run uses the atoms, the window and the wake-up at once. The captured
  // reference stays valid after the return because the object sits on the heap.
  c.thread_ = std::thread([&c] { c.run(); });
  return clipboard;
}

X11Clipboard::~X11Clipboard() {
  if (thread_.joinable()) {
    // stopping_ is set by a task on the clipboard thread itself, so run sees it after that round
    // of its loop; the display is closed only after the join.
    on_thread<bool>([this] {
      stopping_ = true;
      return true;
    });
    thread_.join();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
  if (display_) {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
}

// Queues work for the clipboard thread and blocks until it has run, so the work may use the
// caller's locals by reference. Never call it from that thread, which would wait for itself, nor
// with a mutex held that the work needs.
template <typename R>
R X11Clipboard::on_thread(std::function<R()> work) {
  std::packaged_task<R()> task(std::move(work));
  auto done = task.get_future();
  {
    std::lock_guard lock(tasks_mutex_);
    tasks_.push_back([&task] { task(); });
  }
  const std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
  return done.get();
}

void X11Clipboard::run() {
  while (!stopping_) {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    // Xlib may already hold events it has read from the socket, which poll would not report. The
    // one-second limit lets the loop drop idle transfers even when nothing arrives.
    if (XPending(display_) == 0) (void)poll(fds, 2, 1000);
    std::uint64_t count = 0;
    (void)!::read(wake_fd_, &count, sizeof count);
    take_in_pending_events();
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(tasks_mutex_);
      // Swapped out so tasks run without the lock and callers can queue more meanwhile.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    // Requestors that stopped taking a large transfer's pieces.
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(transfers_, [&](const auto& t) { return t->finished || now - t->last_step > kTransferIdle; });
  }
}

void X11Clipboard::take_in_pending_events() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    handle_event(event);
  }
}

void X11Clipboard::handle_event(XEvent& event) {
  if (event.type == xfixes_event_base_ + XFixesSelectionNotify) {
    const auto& notice = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
    // Counts the changes of owner that reach this point, ours included unless publish takes the
    // notice first.
    if (notice.selection == clipboard_) sequence_.fetch_add(1);
  } else if (event.type == SelectionRequest) {
    serve(event);
  } else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_) {
    // Another owner took over, so served_ goes; transfers under way keep their own copies.
    owning_ = false;
    served_.clear();
  } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
    continue_transfer(event);
  }
}

void X11Clipboard::serve(const XEvent& event) {
  const XSelectionRequestEvent& request = event.xselectionrequest;
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // None tells the requestor it is refused, and it stays so for an unknown target or when we no
  // longer own the selection. A reply goes out either way, so the requestor is not left waiting.
  reply.property = None;
  // Old clients leave the property out: the target's name serves.
  const Atom property = request.property == None ? request.target : request.property;
  ErrorTrap trap(display_);
  if (owning_ && request.selection == clipboard_ && request.owner == window_) {
    if (request.target == targets_) {
      std::vector<Atom> atoms{targets_, timestamp_};
      for (const auto& [target, bytes] : served_) atoms.push_back(target);
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
      reply.property = property;
    } else {
      for (const auto& [target, bytes] : served_) {
        if (target != request.target) continue;
        // TEXT leaves the encoding to the owner, so the answer names the real type.
        const Atom type = request.target == text_ ? utf8_string_ : request.target;
        if (bytes.size() > max_piece_bytes(display_)) {
          // Too large for one request: announce an incremental transfer.
          auto transfer = std::make_unique<Transfer>();
          transfer->requestor = request.requestor;
          transfer->property = property;
          transfer->type = type;
          transfer->bytes = bytes;
          transfer->last_step = std::chrono::steady_clock::now();
          // Selected before the property is written, or the requestor's first deletion, which asks
          // for the first piece, could be missed.
          XSelectInput(display_, request.requestor, PropertyChangeMask);
          long size = static_cast<long>(bytes.size());
          XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&size), 1);
          transfers_.push_back(std::move(transfer));
        } else {
          XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        }
        reply.property = property;
        break;
      }
    }
  }
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_);
}

// Sends the next piece to the requestor that just deleted the last one. With pieces of 262144
// bytes, 600000 bytes go as 262144, 262144 and 75712, then an empty piece that ends the transfer.
void X11Clipboard::continue_transfer(const XEvent& notice) {
  const XPropertyEvent& event = notice.xproperty;
  for (auto& transfer : transfers_) {
    if (transfer->finished || transfer->requestor != event.window || transfer->property != event.atom) continue;
    ErrorTrap trap(display_);
    const std::size_t piece = std::min(max_piece_bytes(display_), transfer->bytes.size() - transfer->sent);
    XChangeProperty(display_, transfer->requestor, transfer->property, transfer->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer->bytes.data() + transfer->sent),
                    static_cast<int>(piece));
    transfer->sent += piece;
    transfer->last_step = std::chrono::steady_clock::now();
    if (piece == 0) {
      transfer->finished = true;
      XSelectInput(display_, transfer->requestor, NoEventMask);
    }
    if (trap.failed()) transfer->finished = true;  // the requestor went away
    XFlush(display_);
    return;
  }
}

// Handles the events it does not want, so other programs are still served during a wait; the one
// that matches goes to the caller and never reaches handle_event. The time limit covers the whole
// wait, however many events come in.
bool X11Clipboard::wait_for(const std::function<bool(XEvent&)>& match, int timeout_ms, XEvent* out) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (match(event)) {
        if (out) *out = event;
        return true;
      }
      handle_event(event);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    (void)poll(&fd, 1, static_cast<int>(left.count()));
  }
}

Time X11Clipboard::server_time() {
  // An empty append to our own property: the server stamps its notice with the time.
  XChangeProperty(display_, window_, time_property_, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(display_);
  XEvent event;
  const bool seen = wait_for(
      [this](XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == time_property_;
      },
      kOwnChangeTimeoutMs, &event);
  return seen ? event.xproperty.time : CurrentTime;
}

// Runs on the clipboard thread. Builds the full list of targets first, then claims the selection
// with a server timestamp. Formats that are neither text nor registered are left out; a list that
// ends up empty leaves the clipboard without an owner.
bool X11Clipboard::publish(const std::vector<ClipboardEntry>& entries) {
  std::vector<std::pair<Atom, std::string>> served;
  for (const ClipboardEntry& entry : entries) {
    if (entry.format == kCfUnicodeText) {
      const std::string text = utf8_of_utf16le(entry.bytes);
      for (Atom target : {utf8_string_, text_plain_utf8_, text_plain_, text_}) served.emplace_back(target, text);
    } else if (entry.format >= kFirstRegistered) {
      const std::string name = format_name(entry.format);
      if (!name.empty()) served.emplace_back(intern(display_, name.c_str()), entry.bytes);
    }
  }
  const Time when = server_time();
  // No content: nobody owns the clipboard, which is how X11 says it is empty.
  const Window owner = served.empty() ? None : window_;
  XSetSelectionOwner(display_, clipboard_, owner, when);
  // The server ignores a claim older than the last change, so ownership is asked back rather than
  // assumed.
  if (owner != None && XGetSelectionOwner(display_, clipboard_) != window_) return false;
  // Set before the wait below, in which requests for the new content may already arrive and a
  // SelectionClear may take ownership away again.
  owning_ = owner != None;
  served_ = owner != None ? std::move(served) : decltype(served){};
  // Our own change counts like anyone's: wait until its notice is counted, so the number
  // read after close() includes it.
  const bool confirmed = wait_for(
      [&](XEvent& e) {
        if (e.type != xfixes_event_base_ + XFixesSelectionNotify) return false;
        const auto& notice = reinterpret_cast<XFixesSelectionNotifyEvent&>(e);
        return notice.selection == clipboard_ && notice.owner == owner && notice.selection_timestamp == when;
      },
      kOwnChangeTimeoutMs, nullptr);
  // wait_for keeps the matching notice from handle_event, so the change is counted here instead.
  sequence_.fetch_add(1);
  (void)confirmed;  // without the notice the change is counted anyway
  return true;
}

std::optional<std::vector<Atom>> X11Clipboard::owner_targets() {
  const auto bytes = convert(targets_);
  if (!bytes) return std::nullopt;
  // convert returns format-32 items as longs, the size of an Atom: where a long has 8 bytes, 24
  // bytes are three atoms.
  std::vector<Atom> atoms(bytes->size() / sizeof(Atom));
  std::memcpy(atoms.data(), bytes->data(), atoms.size() * sizeof(Atom));
  return atoms;
}

// Returns the raw bytes of one target, or nullopt when there is no owner, no answer in time, a
// refusal or too much content. Runs on the clipboard thread, as it reads that thread's events.
std::optional<std::string> X11Clipboard::convert(Atom target) {
  // Our own content is answered from memory; asking the server would wait on ourselves.
  if (owning_) {
    if (target == targets_) {
      std::vector<Atom> atoms{targets_, timestamp_};
      for (const auto& [t, bytes] : served_) atoms.push_back(t);
      return std::string(reinterpret_cast<const char*>(atoms.data()), atoms.size() * sizeof(Atom));
    }
    for (const auto& [t, bytes] : served_) {
      if (t == target) return bytes;
    }
    return std::nullopt;
  }
  if (XGetSelectionOwner(display_, clipboard_) == None) return std::nullopt;
  // Clears leftovers of an earlier, abandoned read so they cannot pass for this answer.
  XDeleteProperty(display_, window_, property_);
  XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
  XFlush(display_);
  XEvent event;
  const bool answered = wait_for(
      [this](XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window_; },
      kConvertTimeoutMs, &event);
  if (!answered || event.xselection.property == None) return std::nullopt;

  auto take_property = [this](Atom& type) -> std::optional<std::string> {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts units of four bytes. The True argument deletes the property once it has
    // been read to its end, which also tells an incremental owner to go on.
    if (XGetWindowProperty(display_, window_, property_, 0, static_cast<long>(kReadLimitBytes / 4 + 1), True,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
      return std::nullopt;
    }
    std::string bytes;
    if (data) {
      // Format-32 items arrive as longs.
      const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
      bytes.assign(reinterpret_cast<const char*>(data), count * unit);
      XFree(data);
    }
    if (after > 0) return std::nullopt;  // larger than we read
    return bytes;
  };

  Atom type = None;
  auto bytes = take_property(type);
  if (!bytes || type != incr_) return bytes;
  // An incremental transfer: each deletion of ours asks for the next piece; an empty piece ends it.
  std::string whole;
  for (;;) {
    // Only new values count, as our own deletions raise PropertyNotify too. Each piece has its own
    // time limit.
    const bool more = wait_for(
        [this](XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property_ &&
                 e.xproperty.state == PropertyNewValue;
        },
        kConvertTimeoutMs, nullptr);
    if (!more) return std::nullopt;
    auto piece = take_property(type);
    if (!piece) return std::nullopt;
    if (piece->empty()) return whole;
    whole += *piece;
    if (whole.size() > kReadLimitBytes) {
      // Too large to keep: the owner is left to notice that we stopped.
      return std::nullopt;
    }
  }
}

std::optional<std::string> X11Clipboard::read_format(ClipboardFormat format) {
  if (format == kCfUnicodeText) {
    // UTF-8 targets come first; XA_STRING, which holds Latin-1, is asked only after both have
    // failed, as it cannot carry other characters.
    for (Atom target : {utf8_string_, text_plain_utf8_}) {
      if (auto text = convert(target)) return utf16le_with_nul(*text);
    }
    if (auto text = convert(XA_STRING)) return utf16le_with_nul(latin1_to_utf8(*text));
    return std::nullopt;
  }
  if (format < kFirstRegistered) return std::nullopt;
  const std::string name = format_name(format);
  if (name.empty()) return std::nullopt;
  return convert(intern(display_, name.c_str()));
}

bool X11Clipboard::holds_open() const {
  std::lock_guard lock(open_mutex_);
  return holder_ == std::this_thread::get_id();
}

// Takes the clipboard for the calling thread within this object only; X11 has no lock on other
// programs. A second open fails, even on the same thread, until close. The final round trip brings
// owning_ up to date before the first read.
bool X11Clipboard::open(WindowHandle) {
  {
    std::lock_guard lock(open_mutex_);
    if (holder_ != std::thread::id()) return false;
    holder_ = std::this_thread::get_id();
    staged_changed_ = false;
    staged_.clear();
    read_cache_.clear();
  }
  (void)sequence_number();
  return true;
}

bool X11Clipboard::close() {
  std::vector<ClipboardEntry> staged;
  bool changed = false;
  {
    std::lock_guard lock(open_mutex_);
    if (holder_ != std::this_thread::get_id()) return false;
    changed = staged_changed_;
    // Moved out so publish can run without open_mutex_; holder_ stays set meanwhile, so no other
    // thread can open the clipboard until publish returns.
    staged = std::move(staged_);
    staged_.clear();
    read_cache_.clear();
  }
  if (changed) (void)on_thread<bool>([this, &staged] { return publish(staged); });
  std::lock_guard lock(open_mutex_);
  holder_ = std::thread::id();
  return true;
}

bool X11Clipboard::empty() {
  std::lock_guard lock(open_mutex_);
  if (holder_ != std::this_thread::get_id()) return false;
  staged_.clear();
  // Marks a change even with nothing staged: empty followed by close leaves the clipboard without
  // an owner.
  staged_changed_ = true;
  return true;
}

std::uint32_t X11Clipboard::sequence_number() {
  return on_thread<std::uint32_t>([this] {
    // After the sync, the notices the server has sent for earlier changes are in the queue and get
    // counted before the number is read.
    XSync(display_, False);
    take_in_pending_events();
    return sequence_.load();
  });
}

bool X11Clipboard::is_format_available(ClipboardFormat format) {
  std::string name;
  if (format >= kFirstRegistered) {
    name = format_name(format);
    if (name.empty()) return false;
  } else if (format != kCfUnicodeText) {
    return false;
  }
  // Asks the owner for its target list and fetches no content; works without open.
  return on_thread<bool>([this, format, &name] {
    const auto targets = owner_targets();
    if (!targets) return false;
    for (Atom target : *targets) {
      if (format == kCfUnicodeText) {
        if (target == utf8_string_ || target == text_plain_utf8_ || target == XA_STRING) return true;
      } else if (target == intern(display_, name.c_str())) {
        return true;
      }
    }
    return false;
  });
}

std::optional<std::string> X11Clipboard::get_data(ClipboardFormat format) {
  {
    std::lock_guard lock(open_mutex_);
    if (holder_ != std::this_thread::get_id()) return std::nullopt;
    if (auto cached = read_cache_.find(format); cached != read_cache_.end()) return cached->second;
  }
  std::optional<std::string> bytes = on_thread<std::optional<std::string>>([this, format] { return read_format(format); });
  std::lock_guard lock(open_mutex_);
  // A miss is cached as well, so a format that timed out is not waited for again until the next
  // open.
  read_cache_[format] = bytes;
  return bytes;
}

std::optional<std::size_t> X11Clipboard::data_size(ClipboardFormat format) {
  // Fetches the whole content; a get_data that follows is answered from the cache.
  const auto bytes = get_data(format);
  if (!bytes) return std::nullopt;
  return bytes->size();
}

bool X11Clipboard::set_data(ClipboardFormat format, std::string_view bytes) {
  if (format != kCfUnicodeText && (format < kFirstRegistered || format_name(format).empty())) return false;
  std::lock_guard lock(open_mutex_);
  if (holder_ != std::this_thread::get_id()) return false;
  // Each format is staged once, with the latest bytes. close publishes just what is staged, so
  // formats already on the clipboard do not survive a set_data without empty.
  std::erase_if(staged_, [format](const ClipboardEntry& entry) { return entry.format == format; });
  staged_.push_back({format, std::string(bytes)});
  staged_changed_ = true;
  return true;
}

ClipboardFormat X11Clipboard::register_format(std::string_view name) {
  if (name.empty()) return 0;
  // Names match without regard to ASCII case, but format_names_ keeps the first spelling, which
  // becomes the atom's name, and atoms are case-sensitive.
  const std::string key = ascii::lowered(name);
  std::lock_guard lock(formats_mutex_);
  if (auto found = format_ids_.find(key); found != format_ids_.end()) return found->second;
  // 0x4000 ids fill 0xC000 to 0xFFFF; past that, as for an empty name, the answer is 0.
  if (format_ids_.size() >= 0x4000) return 0;
  const ClipboardFormat id = kFirstRegistered + static_cast<ClipboardFormat>(format_ids_.size());
  format_ids_[key] = id;
  format_names_[id] = std::string(name);
  return id;
}

std::string X11Clipboard::format_name(ClipboardFormat format) {
  std::lock_guard lock(formats_mutex_);
  auto found = format_names_.find(format);
  // An id never registered gives an empty name, which callers take as not available.
  return found == format_names_.end() ? std::string() : found->second;
}

std::vector<SavedFormat> X11Clipboard::saved_formats() {
  std::vector<SavedFormat> formats{{kCfUnicodeText}};
  for (std::string_view name : {std::string_view("text/html"), std::string_view("text/rtf"),
                                std::string_view("image/png"), kSecretHintTarget}) {
    // Registering again returns the same id, so repeated calls give the same list; a name that
    // gets no id is left out.
    if (const ClipboardFormat id = register_format(name)) formats.push_back({id});
  }
  return formats;
}

std::vector<ClipboardEntry> X11Clipboard::history_markers() {
  // Clipboard managers and history tools on X11 leave content with this hint out.
  if (const ClipboardFormat id = register_format(kSecretHintTarget)) return {{id, "secret"}};
  return {};
}

}  // namespace quorvel::platform::linux_desktop
