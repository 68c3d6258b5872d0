// The structural walk and its bounds: every element lies inside its
// parent, every count fits the bytes left, and the arrays, field names and
// value bytes a file holds are tallied against what it holds once inflated.
#include "platform/mat_detail.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace platform::mat_detail {

// The count a file of `plain` bytes outside compressed elements and
// `inflated` bytes inflated from them may hold.
std::size_t arrayBound(std::size_t plain, std::size_t inflated) {
    return std::max(plain / kPlainBytesPerArray, kMinArrays + inflated / kInflatedBytesPerArray);
}

// What a structure's field names count: a name of `width` bytes counts one
// for every kNameBytesPerArray begun.
std::size_t nameCount(std::size_t fields, std::size_t width) {
    return fields * std::max<std::size_t>(1, (width + kNameBytesPerArray - 1) / kNameBytesPerArray);
}

std::string megabytes(std::size_t bytes) {
    return std::to_string((bytes + (std::size_t{1} << 20) - 1) >> 20) + " MB";
}

// What an array of `n` elements of class `cls` (the flags' low byte) costs
// once read: libmatio converts numeric data to the class's type, keeps a
// text as stored (`stored` bytes a character) and the program widens every
// number to a double, a logical to a byte and a character to a 16-bit unit
// (held twice while the text is built). Zero for cells, structures and
// classes the walk refuses.
Cost dataBytes(unsigned cls, bool complex, bool logical, std::size_t n, std::size_t stored) {
    std::size_t matio = 0, program = 0;
    switch (cls) {
    case 4: matio = stored; program = 6; break;
    case 6: case 14: case 15: matio = 8; break;
    case 7: case 12: case 13: matio = 4; break;
    case 8: case 9: matio = 1; break;
    case 10: case 11: matio = 2; break;
    default: return {};
    }
    if (cls != 4) program = logical ? 1 : 8;
    if (complex) {
        matio *= 2;
        program *= 2;
    }
    auto times = [n](std::size_t unit) { return unit && n > SIZE_MAX / unit ? SIZE_MAX : n * unit; };
    return {times(matio), times(program)};
}

// The bound of the last refusal for the count on this thread, 0 when the
// last load was not refused for it: a save tells its own message.
thread_local std::size_t refusedAtBound = 0;

thread_local std::size_t refusedAtBytes = 0;
thread_local std::size_t chargedBytes = 0;

namespace {

std::size_t plus(std::size_t a, std::size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

} // namespace

std::size_t heapBytes(std::size_t bytes) {
    return std::max(kLeastAllocation, plus(bytes, 8 + 15) / 16 * 16);
}

std::size_t valueList(std::size_t count) {
    return heapBytes(count > SIZE_MAX / kValueSlotBytes ? SIZE_MAX : count * kValueSlotBytes);
}

Cost arrayBytes(std::size_t rank, std::size_t nameBytes, bool sharedEmpty) {
    const std::size_t dims = heapBytes(rank > SIZE_MAX / 64 ? SIZE_MAX / 8 : kDimensionBytes * rank);
    Cost c{plus(kVariableBytes + dims, nameBytes ? nameCopyBytes(nameBytes) : 0), kValueSlotBytes};
    if (!sharedEmpty) c.value = kValueArrayBytes + dims;
    return c;
}

// The pieces of 32 bytes, the least allocation, of an array of `rank`
// dimensions and `data` bytes of data: libmatio's dimensions and data (and
// a complex array's pair of parts), which it gives back once the array is
// converted, and the value's data, which glibc serves first from the
// pieces of their size given back before (its thread's cache and fast
// bins hold them apart, whole).
static Cost smallPieces(std::size_t rank, Cost data, bool complex) {
    auto small = [](std::size_t bytes) { return heapBytes(bytes) == kLeastAllocation ? kLeastAllocation : 0; };
    Cost c{small(rank > 3 ? 32 : kDimensionBytes * rank), 0};
    if (complex) {
        c.variable += kLeastAllocation + 2 * small(data.variable / 2);
        c.value = 2 * small(data.value / 2);
    } else {
        c.variable += small(data.variable);
        c.value = data.value ? small(data.value) : 0;
    }
    return c;
}

Cost heldData(Cost data, bool complex, bool sharedEmpty) {
    // libmatio holds a complex array's parts apart, and their pair; the
    // program's value holds each part in a vector of its own.
    if (complex)
        return {plus(kLeastAllocation, 2 * heapBytes(data.variable / 2)), 2 * heapBytes(data.value / 2)};
    return {heapBytes(data.variable), sharedEmpty || data.value == 0 ? 0 : heapBytes(data.value)};
}

Tally::Tally(std::size_t plain, std::size_t inflated)
    : bound_(arrayBound(plain, inflated)), holds_(plain + inflated),
      valueBound_(holds_ > (SIZE_MAX - kMinValueBytes) / kValueBytesPerByte
                      ? SIZE_MAX
                      : kValueBytesPerByte * holds_ + kMinValueBytes) {}

void Tally::expect(std::size_t more) const {
    if (more > bound_ - met_) {
        refusedAtBound = bound_;
        throw Damage{"holds more than " + std::to_string(bound_) + " arrays and field names, more than the " +
                         megabytes(holds_) + " it holds once inflated may hold (one for every " +
                         std::to_string(kPlainBytesPerArray) + " bytes outside compressed elements, or " +
                         std::to_string(kMinArrays) + " and one for every " +
                         std::to_string(kInflatedBytesPerArray) + " inflated), and is not read",
                     false};
    }
}

void Tally::add(std::size_t more) {
    expect(more);
    met_ += more;
}

std::size_t nameCopyBytes(std::size_t length) {
    return std::max<std::size_t>(32, (plus(length, 1 + 8) + 15) / 16 * 16);
}

std::size_t Tally::above(std::size_t headers, std::size_t data, std::size_t small) const {
    const std::size_t all = plus(headers_, headers);
    const std::size_t held = plus(data_, data) - std::min(smallGiven_, plus(smallData_, small));
    return plus(held, all > reusable_ ? all - reusable_ : 0);
}

std::size_t Tally::peak(std::size_t libmatio, std::size_t above) const {
    // Reading the variable walked now, the copy held; converting it as the
    // last, without the copy (as the one before the next, with it: charged
    // when the next begins).
    const std::size_t reading = plus(plus(holds_, valuesBefore_), libmatio);
    const std::size_t converting = plus(plus(valuesBefore_, libmatio), above);
    return std::max({withCopyBefore_, reading, converting});
}

void Tally::check(std::size_t libmatio, std::size_t above) const { refuseAbove(peak(libmatio, above)); }

void Tally::refuseAbove(std::size_t now) const {
    if (now > valueBound_) {
        refusedAtBytes = valueBound_;
        chargedBytes = std::max(chargedBytes, now);
        throw Damage{"holds values that would take more than " + megabytes(valueBound_) +
                         " once read (numbers widened to doubles, characters to 16 bits): more than four "
                         "times the " + megabytes(holds_) + " it holds once inflated, and 100 MB, and is not read",
                     false};
    }
}

void Tally::expectBytes(Cost more) const {
    check(plus(libmatio_, more.variable), std::max(most_, above(0, more.value, 0)));
}

void Tally::expectArrays(std::size_t arrays) const {
    expect(arrays);
    expectBytes({arrays > SIZE_MAX / kLeastArrayBytes ? SIZE_MAX : arrays * kLeastArrayBytes, 0});
}

void Tally::leaf(Cost head, Cost data, bool sharedEmpty, Cost small) {
    const std::size_t libmatio = plus(libmatio_, plus(head.variable, data.variable));
    // Its value is made while libmatio's array is still held.
    const std::size_t most = std::max(most_, above(head.value, data.value, small.value));
    check(libmatio, most);
    libmatio_ = libmatio;
    most_ = most;
    headers_ = plus(headers_, head.value);
    data_ = plus(data_, data.value);
    smallData_ = plus(smallData_, small.value);
    if (sharedEmpty)
        reusable_ = plus(reusable_, plus(head.variable, data.variable));
    else
        smallGiven_ = plus(smallGiven_, small.variable);
    chargedBytes = std::max(chargedBytes, peak(libmatio_, most_));
}

void Tally::container(Cost head) {
    const std::size_t libmatio = plus(libmatio_, head.variable);
    const std::size_t most = std::max(most_, above(head.value, 0, 0));
    check(libmatio, most);
    libmatio_ = libmatio;
    most_ = most;
    headers_ = plus(headers_, head.value);
    chargedBytes = std::max(chargedBytes, peak(libmatio_, most_));
}

void Tally::passing(std::size_t bytes) {
    // Held while libmatio reads, the copy with it.
    const std::size_t reading = plus(plus(plus(holds_, valuesBefore_), libmatio_), bytes);
    refuseAbove(reading);
    chargedBytes = std::max(chargedBytes, reading);
}

void Tally::nextVariable() {
    // The variable before was not the last: it was converted with the copy held.
    const std::size_t converted = plus(plus(plus(holds_, valuesBefore_), libmatio_), most_);
    refuseAbove(converted);
    withCopyBefore_ = std::max(withCopyBefore_, converted);
    chargedBytes = std::max(chargedBytes, withCopyBefore_);
    valuesBefore_ = plus(valuesBefore_, plus(headers_, data_));
    libmatio_ = reusable_ = headers_ = data_ = most_ = smallGiven_ = smallData_ = 0;
}

std::size_t numericSize(std::uint32_t type) {
    switch (type) {
    case miINT8: case miUINT8: return 1;
    case miINT16: case miUINT16: return 2;
    case miINT32: case miUINT32: case miSINGLE: return 4;
    case miDOUBLE: case miINT64: case miUINT64: return 8;
    default: return 0;
    }
}

// The contents of one miMATRIX element.
void Walk::matrix(const Element& m, int depth, std::size_t nameCopy) const {
    if (depth > kMaxDepth) damaged("cells are nested too deeply");
    if (arrays_) arrays_->add();
    // A value's place: among the named values for a variable; in its cell's
    // or structure's list otherwise, which is made whole before any of its
    // arrays is converted and is charged to the container.
    const std::size_t place = depth == 0 ? kValueSlotBytes + kNamedValueBytes : 0;
    if (m.size == 0) { // an empty array
        if (arrays_) arrays_->leaf({kLeastArrayBytes + nameCopy, place}, {}, false);
        return;
    }
    const std::size_t end = m.begin + m.size;
    const Element flags = element(m.begin, end);
    if (flags.type != miUINT32 || flags.size != 8) damaged("an array has no flags");
    const std::uint32_t word = u32(flags.begin);
    const unsigned cls = word & 0xff;
    const bool complex = word & 0x800, logical = word & 0x200;
    const Element dims = element(flags.next, end);
    const std::size_t n = elementCount(dims);
    const Element name = element(dims.next, end);
    if (name.type != miINT8) damaged("an array has no name");
    // An empty 0 x 0 array of no class or a number's is the shared empty value.
    const bool sharedEmpty = dims.size == 8 && u32(dims.begin) == 0 && u32(dims.begin + 4) == 0 &&
                             (cls == 0 || (cls >= 6 && cls <= 15 && !logical));
    Cost head;
    if (arrays_) {
        // A name costs what a field name of its width does: libmatio
        // allocates it, whatever the array holds.
        arrays_->add(nameCount(1, name.size) - 1);
        head = arrayBytes(dims.size / 4, name.size, sharedEmpty);
        head.variable += nameCopy;
        head.value = head.value - kValueSlotBytes + place;
        if (depth == 0) head.value += name.size;
    }
    std::size_t at = name.next;
    // Every element needs at least its 8-byte tag, which bounds each count
    // by the bytes left before anything is allocated for it.
    auto fits = [&](std::size_t count) {
        if (count > (end - std::min(at, end)) / 8) damaged("an array declares more elements than the file holds");
    };
    // The data element's unit, once it is checked to hold n of them.
    auto data = [&](bool text) {
        const Element e = element(at, end);
        at = e.next;
        std::size_t unit = numericSize(e.type);
        if (text && (e.type == miUTF8)) unit = 1;
        if (text && (e.type == miUTF16)) unit = 2;
        if (!unit) damaged("an array holds data of an unknown type");
        if (n > e.size / unit) damaged("an array holds fewer data than its dimensions need");
        return unit;
    };
    // What the values take once read, charged before libmatio reads any.
    auto charge = [&](std::size_t stored) {
        if (arrays_) {
            const Cost bytes = dataBytes(cls, complex, logical, n, stored);
            arrays_->leaf(head, heldData(bytes, complex, sharedEmpty), sharedEmpty,
                          smallPieces(dims.size / 4, bytes, complex));
        }
    };
    switch (cls) {
    case 0: // empty
        if (n) damaged("an array of no class has elements");
        charge(0);
        return;
    case 1: // cell
        fits(n);
        if (arrays_) {
            // libmatio's list of the cell's arrays, theirs but for the
            // rounding; the value's, whole.
            head.variable += kLeastAllocation;
            head.value += valueList(n);
            arrays_->container(head);
            arrays_->expectArrays(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Element e = element(at, end);
            if (e.type != miMATRIX) damaged("a cell holds something other than an array");
            matrix(e, depth + 1);
            at = e.next;
        }
        return;
    case 2: { // struct
        const Element len = element(at, end);
        if (len.type != miINT32 || len.size != 4) damaged("a structure has no field name length");
        const std::size_t width = u32(len.begin);
        const Element names = element(len.next, end);
        if (names.type != miINT8) damaged("a structure has no field names");
        if (width == 0 ? names.size != 0 : names.size % width) damaged("the field names of a structure are cut");
        const std::size_t fields = width ? names.size / width : 0;
        at = names.next;
        if (fields && n > SIZE_MAX / fields) damaged("a structure is too large");
        fits(n * fields);
        // The names are counted before anything is made for them.
        if (arrays_) arrays_->add(nameCount(fields, width));
        // libmatio copies each field's name (to its first zero byte, the
        // last of its width at the latest) into the field's array of every
        // element; the program keeps it as a string, on the heap where it
        // is too long for the string itself.
        std::vector<std::size_t> copies(fields);
        std::size_t copied = 0, strings = 0;
        for (std::size_t f = 0; f < fields; ++f) {
            const unsigned char* text = data_ + names.begin + f * width;
            const std::size_t length = std::find(text, text + width - 1, 0) - text;
            copies[f] = nameCopyBytes(length);
            copied = plus(copied, copies[f]);
            if (length > kShortString) strings += copies[f];
        }
        if (arrays_) {
            // libmatio's names, each an allocation of its width, in a list
            // of pointers; the program's, a string of their vector each and
            // what they hold on the heap; and the list of its values.
            head.variable += kLeastAllocation + heapBytes(fields * sizeof(char*)) + fields * heapBytes(width);
            head.value += heapBytes(fields * kStringBytes) + strings + valueList(n * fields);
            arrays_->container(head);
            // libmatio reads the names whole into a buffer of their own,
            // which it gives back once it has made each name.
            arrays_->passing(heapBytes(fields * width + (8 - fields * width % 8) % 8));
            arrays_->expectArrays(n * fields);
            arrays_->expectBytes({n > SIZE_MAX / std::max<std::size_t>(copied, 1) ? SIZE_MAX : n * copied, 0});
            // A structure of no fields holds nothing for its elements, but
            // every walk over it (its conversion, a save's, a comparison)
            // counts them: a byte each bounds them by what the file may
            // cost, where its head would let it declare 4.6e18.
            if (fields == 0) arrays_->expectBytes({0, n});
        }
        for (std::size_t i = 0; i < n * fields; ++i) {
            const Element e = element(at, end);
            if (e.type != miMATRIX) damaged("a structure holds something other than an array");
            matrix(e, depth + 1, copies[i % fields]);
            at = e.next;
        }
        return;
    }
    case 4: // char
        if (complex || logical) damaged("a text is flagged complex or logical");
        if (end - at > mostData(n, false)) damaged("an array declares more bytes than its data can take");
        charge(at < end || n ? data(true) : 0);
        return;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
        // A logical array has one part; reading it as split real and
        // imaginary parts reads memory that is not there.
        if (complex && logical) damaged("an array is flagged both logical and complex");
        if (end - at > mostData(n, complex)) damaged("an array declares more bytes than its data can take");
        if (at < end || n) data(false);
        if (complex) data(false);
        charge(0);
        return;
    default: throw Damage{"holds a value of an unsupported class", false};
    }
}

std::size_t mostData(std::size_t n, bool complex) {
    if (n > (SIZE_MAX / 4 - 64) / 8) return SIZE_MAX;
    return (complex ? 2 : 1) * (8 + (8 * n + 7) / 8 * 8);
}

void Walk::head(std::size_t have, std::size_t size, int depth) const {
    if (depth > kMaxDepth) damaged("cells are nested too deeply");
    // A tag read only where it is held: the walk of the whole element
    // judges the rest.
    auto held = [have](std::size_t at, std::size_t bytes) { return at <= have && have - at >= bytes; };
    if (size == 0 || !held(0, 16)) return;
    const Element flags = element(0, size);
    if (flags.type != miUINT32 || flags.size != 8) damaged("an array has no flags");
    const std::uint32_t word = u32(flags.begin);
    const unsigned cls = word & 0xff;
    const bool complex = word & 0x800, logical = word & 0x200;
    if (!held(flags.next, 8)) return;
    const Element dims = element(flags.next, size);
    if (!held(dims.begin, dims.size)) {
        if (dims.type != miINT32) damaged("an array has no dimensions");
        return;
    }
    const std::size_t n = elementCount(dims);
    // Every element of any class takes at least one byte, but for a
    // structure's: it takes 8 for each field, and nothing where there are
    // none (judged below, as the walk judges it).
    if (cls != 2 && n > size - dims.next) damaged("an array declares more elements than the file holds");
    if (!held(dims.next, 8)) return;
    const Element name = element(dims.next, size);
    if (name.type != miINT8) damaged("an array has no name");
    const std::size_t at = name.next;
    // The first array a cell or structure holds, judged as this one.
    auto first = [&](std::size_t from, const char* what) {
        if (!held(from, 8)) return;
        const Element e = element(from, size);
        if (e.type != miMATRIX) damaged(what);
        if (e.begin <= have) Walk(data_ + e.begin, swap_).head(std::min(have - e.begin, e.size), e.size, depth + 1);
    };
    switch (cls) {
    case 0:
        if (n) damaged("an array of no class has elements");
        return;
    case 1:
        if (n > (size - std::min(at, size)) / 8) damaged("an array declares more elements than the file holds");
        if (n) first(at, "a cell holds something other than an array");
        return;
    case 2: {
        if (!held(at, 16)) return;
        const Element len = element(at, size);
        if (len.type != miINT32 || len.size != 4) damaged("a structure has no field name length");
        const std::size_t width = u32(len.begin);
        if (!held(len.next, 8)) return;
        const Element names = element(len.next, size);
        if (names.type != miINT8) damaged("a structure has no field names");
        if (width == 0 ? names.size != 0 : names.size % width) damaged("the field names of a structure are cut");
        const std::size_t fields = width ? names.size / width : 0;
        if (fields && n > (size - std::min(names.next, size)) / 8 / fields)
            damaged("an array declares more elements than the file holds");
        if (n && fields) first(names.next, "a structure holds something other than an array");
        return;
    }
    case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
        if (cls == 4 && (complex || logical)) damaged("a text is flagged complex or logical");
        if (complex && logical) damaged("an array is flagged both logical and complex");
        if (size > at && size - at > mostData(n, complex))
            damaged("an array declares more bytes than its data can take");
        if (held(at, 8) || (n && at >= size)) {
            const Element e = element(at, size);
            std::size_t unit = numericSize(e.type);
            if (cls == 4 && e.type == miUTF8) unit = 1;
            if (cls == 4 && e.type == miUTF16) unit = 2;
            if (!unit) damaged("an array holds data of an unknown type");
            if (n > e.size / unit) damaged("an array holds fewer data than its dimensions need");
        }
        return;
    default: throw Damage{"holds a value of an unsupported class", false};
    }
}

// The name of a miMATRIX element that matrix() passed, as libmatio reads
// it (to its first zero byte); empty for an array with no contents.
std::string Walk::name(const Element& m) const {
    if (m.size == 0) return {};
    const std::size_t end = m.begin + m.size;
    const Element flags = element(m.begin, end);
    const Element dims = element(flags.next, end);
    const Element name = element(dims.next, end);
    const char* text = reinterpret_cast<const char*>(data_ + name.begin);
    return std::string(text, std::find(text, text + name.size, '\0'));
}

// Refuses a file that libmatio must not be handed: anything but a level-5
// MAT-file whose elements are all whole. Gives the names of its variables,
// in file order.
std::vector<std::string> checkLevel5(const std::filesystem::path& path, std::span<const unsigned char> bytes,
                                     CheckedCopy& copy) {
    if (const std::string refused = headerRefusal(path, bytes); !refused.empty()) TOVRA_RAISE(refused);
    const bool swap = bytes[126] == 'M' && bytes[127] == 'I';
    std::vector<std::string> names;
    try {
        // The bounds come from what the file holds once inflated, so the
        // top-level elements are passed over first, each compressed one
        // inflated as far as the size its array declares (an element that
        // inflates to anything else is refused when it is inflated).
        std::size_t packed = 0, inflatedSize = 0, copySize = 128;
        for (std::size_t at = 128; at < bytes.size();) {
            const Walk::Element e = Walk(bytes.data(), swap).element(at, bytes.size());
            if (e.type == miCOMPRESSED) {
                packed += e.size;
                const std::size_t declared = declaredSize(bytes.data() + e.begin, e.size, swap);
                inflatedSize += declared;
                copySize += (declared + 7) / 8 * 8;
            } else {
                copySize += e.next - at;
            }
            at = e.next;
        }
        copy.expect(copySize);
        Tally arrays(bytes.size() - packed, inflatedSize);
        // Only compressed bytes raise the inflation budget: numbers stored
        // plainly beside a compressed element inflate to nothing.
        InflationBudget budget{std::max(kMinInflationBudget, kMaxInflationRatio * packed)};
        // Plain elements are copied as they lie, the header and every run of
        // them between compressed elements in one write.
        std::size_t plainFrom = 0;
        auto copyPlain = [&](std::size_t to) {
            copy.append(bytes.data() + plainFrom, to - plainFrom);
            plainFrom = to;
        };
        const Walk walk(bytes.data(), swap, &arrays);
        for (std::size_t at = 128; at < bytes.size();) {
            const Walk::Element e = walk.element(at, bytes.size());
            arrays.nextVariable();
            if (e.type == miMATRIX) {
                walk.matrix(e, 0);
                names.push_back(walk.name(e));
            } else if (e.type == miCOMPRESSED) {
                copyPlain(at);
                plainFrom = e.next;
                std::vector<unsigned char> inner = inflated(bytes.data() + e.begin, e.size, swap, budget, arrays);
                const Walk innerWalk(inner.data(), swap, &arrays);
                const Walk::Element m = innerWalk.element(0, inner.size());
                innerWalk.matrix(m, 0);
                names.push_back(innerWalk.name(m));
                // Written whole with its padding, where the walk found the next element.
                inner.resize(m.next, 0);
                copy.append(inner.data(), inner.size());
            } else {
                damaged("the file holds an element that is no array");
            }
            at = e.next;
        }
        copyPlain(bytes.size());
    } catch (const Damage& d) {
        TOVRA_RAISE("The MAT-file '" + path.string() + (d.damage ? "' is damaged: " : "' ") + d.why + ".");
    }
    return names;
}

} // namespace platform::mat_detail
