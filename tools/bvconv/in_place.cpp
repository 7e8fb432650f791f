#include "in_place.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input_reader.h"
#include "new_file.h"
#include "output_buffer.h"
#include "platform/io.h"
#include "text_mode.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bvconv {

namespace {

namespace io = platform::io;

#ifdef _WIN32
constexpr int no_wait = 0;
#else
// Opening a FIFO would wait for a writer before it can be refused.
constexpr int no_wait = O_NONBLOCK;
#endif

// Files are rewritten in batches: each file of a batch is read and its new
// file written, then all are put on the disk together (where the file system
// allows, with one flush for all), then each replaces its original, then
// each folder is flushed once. A batch ends at this many files, or once its
// files hold this many bytes: the new files take room on the disk until
// they replace their originals.
constexpr std::size_t batch_files = most_named_new_files;
constexpr std::uintmax_t batch_bytes = std::uintmax_t{64} << 20;

// The file a name stands for: a symbolic link followed to its target.
std::string resolved(const std::string& name) {
#ifdef _WIN32
    return name;
#else
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) return name;
    std::string result(real);
    std::free(real);
    return result;
#endif
}

// Whether the text of fd holds an identifier that rewriting would change.
// Read errors come back in `error`.
bool has_work(int fd, bvid::Target target, bvid::TextEncoding encoding, int& error) {
    InputReader input(fd, 2 * text_piece_size, 0, 0);
    bvid::TextFinder finder(encoding);
    std::vector<bvid::FoundId> found;
    for (;;) {
        const InputReader::Block got = input.next();
        error = got.result.error;
        if (error != 0) return false;
        if (got.result.size == 0)
            finder.finish(found);
        else
            finder.feed(std::string_view(got.data, got.result.size), found);
        for (const bvid::FoundId& id : found) {
            const bool changes = target == bvid::Target::other ? !id.after_bvid
                                 : target == bvid::Target::bv  ? id.form == bvid::Form::av
                                                               : id.form == bvid::Form::bv && !id.after_bvid;
            if (changes) return true;
        }
        found.clear();
        if (got.result.size == 0) return false;
    }
}

// Whether the file at `path` is still the one read, as it was: the same
// file, size, modification and change time. What another program wrote to
// it, or put in its place, since it was opened would be lost by replacing it.
bool still_as_read(const std::string& path, const struct stat& read) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) return false;
#ifdef _WIN32
    return now.st_size == read.st_size && now.st_mtime == read.st_mtime && now.st_ctime == read.st_ctime;
#else
    return now.st_dev == read.st_dev && now.st_ino == read.st_ino && now.st_size == read.st_size &&
           now.st_mtim.tv_sec == read.st_mtim.tv_sec && now.st_mtim.tv_nsec == read.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == read.st_ctim.tv_sec && now.st_ctim.tv_nsec == read.st_ctim.tv_nsec;
#endif
}

// Closes a descriptor at the end of its scope, or before.
struct Closer {
    int fd;
    ~Closer() { close(); }
    void close() noexcept {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

class InPlace {
public:
    InPlace(bvid::Target target, bvid::TextEncoding encoding, Messages& messages)
        : target_(target), encoding_(encoding), messages_(messages) {}
    // Rewrites each file; false when one failed (reported).
    bool rewrite(std::span<const std::string_view> files);

private:
    enum class Outcome { done, failed, after_the_batch };
    // Reads the file and writes its new file, which joins the batch; or
    // finds it has nothing to convert, or fails; or finds that the batch must
    // be finished first (the file is in it already, under another name, or
    // no more files can be open).
    Outcome prepare(std::string_view name);
    // Puts the batch's new files on the disk and each in the place of its
    // original; false when one failed (reported).
    bool finish_batch();
    bool fail(const std::string& what, int error) {
        messages_.say(what + ": " + io::error_text(error));
        return false;
    }

    // A file whose new file is written, waiting for the end of the batch.
    struct Waiting {
        std::string name;         // as given, for messages
        std::string path;         // the file it stands for
        struct stat original {};  // as it was when opened, before it was read
        std::optional<io::FileIdentity> identity;
        NewFile file;
    };

    bvid::Target target_;
    bvid::TextEncoding encoding_;
    Messages& messages_;
    std::deque<Waiting> batch_;  // in place: a signal handler may read a new file's name
    std::uintmax_t batch_size_ = 0;
    // The files rewritten, to rewrite each once however often it is named.
    std::set<io::FileIdentity> done_;
};

InPlace::Outcome InPlace::prepare(std::string_view name) {
    if (name == "-") {
        messages_.say("standard input cannot be rewritten in place (a file named - is ./-)");
        return Outcome::failed;
    }
    const std::string path = resolved(std::string(name));
    Closer input{::open(path.c_str(), O_RDONLY | io::open_flags | no_wait)};
    if (input.fd < 0) {
        if ((errno == EMFILE || errno == ENFILE) && !batch_.empty()) return Outcome::after_the_batch;
        fail("cannot open", errno);
        return Outcome::failed;
    }
    struct stat original {};
    if (::fstat(input.fd, &original) != 0) {
        fail("cannot open", errno);
        return Outcome::failed;
    }
    if (S_ISDIR(original.st_mode)) {
        fail("cannot rewrite", EISDIR);
        return Outcome::failed;
    }
    if (!S_ISREG(original.st_mode)) {
        messages_.say("not a regular file: only a file can be rewritten in place");
        return Outcome::failed;
    }
    // Named again after it was rewritten (by the same name or a link to it):
    // it holds converted text, which a second pass would turn back. Named
    // again while it waits in the batch: what the name leads to is known
    // once the batch is done.
    const std::optional<io::FileIdentity> identity = io::file_identity(input.fd);
    if (identity && done_.count(*identity) != 0) return Outcome::done;
    for (const Waiting& waiting : batch_)
        if (identity && waiting.identity == identity) return Outcome::after_the_batch;

    int error = 0;
    if (!has_work(input.fd, target_, encoding_, error)) {
        if (error != 0) {
            fail("cannot read", error);
            return Outcome::failed;
        }
        return Outcome::done;
    }
    Waiting& waiting = batch_.emplace_back();
    waiting.name = std::string(name);
    waiting.path = path;
    waiting.original = original;
    waiting.identity = identity;
    const auto give_up = [this] {
        batch_.pop_back();
        return Outcome::failed;
    };
    if ((error = waiting.file.create(path, original)) != 0) {
        const std::string folder = waiting.file.folder();
        batch_.pop_back();
        if ((error == EMFILE || error == ENFILE) && !batch_.empty()) return Outcome::after_the_batch;
        fail("cannot create a file in " + folder, error);
        return Outcome::failed;
    }
    if (::lseek(input.fd, 0, SEEK_SET) != 0) {
        fail("cannot read", errno);
        return give_up();
    }
    OutputBuffer out(waiting.file.fd(), std::size_t{1} << 17, text_output_slack);
    const TextOutcome outcome = rewrite_stream(input.fd, target_, encoding_, out, messages_);
    if (outcome.read_failed) return give_up();
    if (outcome.write_failed) {
        fail("cannot write a file in " + waiting.file.folder() + ", the file is unchanged", out.error());
        return give_up();
    }
    if ((error = waiting.file.finish_writing()) != 0) {
        fail("cannot replace the file, it is unchanged", error);
        return give_up();
    }
    batch_size_ += static_cast<std::uintmax_t>(original.st_size);
    return Outcome::done;
}

bool InPlace::finish_batch() {
    std::vector<NewFile*> files;
    for (Waiting& waiting : batch_) files.push_back(&waiting.file);
    std::vector<int> errors(files.size(), 0);
    flush_together(files, errors);
    bool all_done = true;
    std::set<std::string> folders;
    for (std::size_t i = 0; i < batch_.size(); ++i) {
        Waiting& waiting = batch_[i];
        messages_.set_source(waiting.name);
        int error = errors[i];
        if (error == 0) error = waiting.file.take_name();
        if (error != 0) {
            all_done = fail("cannot replace the file, it is unchanged", error);
        } else if (!still_as_read(waiting.path, waiting.original)) {
            messages_.say("changed while being rewritten: left as it is, run bvconv again");
            all_done = false;
        } else if ((error = waiting.file.rename_over()) != 0) {
            all_done = fail("cannot replace the file, it is unchanged", error);
        } else {
            if (!waiting.file.owner_now().empty())
                messages_.say("rewritten, but now owned by " + waiting.file.owner_now() + ", not " +
                              waiting.file.owner_before() + " (only root can give a file to another user)");
            // What a later name of the same file leads to.
            if (waiting.file.identity()) done_.insert(*waiting.file.identity());
            folders.insert(waiting.file.folder());
        }
        waiting.file.discard();  // what is left of it, if it did not replace the file
        messages_.write_out();
    }
    // The renames on the disk.
    for (const std::string& folder : folders) flush_folder(folder);
    batch_.clear();
    batch_size_ = 0;
    return all_done;
}

bool InPlace::rewrite(std::span<const std::string_view> files) {
    bool all_done = true;
    for (const std::string_view name : files) {
        for (;;) {
            messages_.set_source(std::string(name));
            const Outcome outcome = prepare(name);
            messages_.write_out();
            if (outcome == Outcome::after_the_batch) {
                if (!finish_batch()) all_done = false;
                continue;
            }
            if (outcome == Outcome::failed) all_done = false;
            break;
        }
        if (batch_.size() >= batch_files || batch_size_ >= batch_bytes)
            if (!finish_batch()) all_done = false;
    }
    if (!batch_.empty() && !finish_batch()) all_done = false;
    messages_.set_source({});
    return all_done;
}

}  // namespace

bool rewrite_in_place(std::span<const std::string_view> files, bvid::Target target, bvid::TextEncoding encoding,
                      Messages& messages) {
    remove_new_files_on_signals();
    return InPlace(target, encoding, messages).rewrite(files);
}

}  // namespace bvconv
