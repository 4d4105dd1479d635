#include "lzss.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace yolka::datagen {

namespace {

constexpr int window = 4096;  // ring size
constexpr int longest = 18;   // longest match
constexpr int shortest = 3;   // a shorter match is sent as literals
constexpr int none = window;  // "no node"

// Every window position is a node of a binary search tree, one tree per first byte, ordered by
// the longest bytes that follow; inserting a position finds its longest match on the way down.
class MatchTrees {
  public:
    MatchTrees() {
        right_.fill(none);
        parent_.fill(none);
        text_.fill(0);
    }

    std::array<std::uint8_t, window + longest - 1>& text() { return text_; }

    void insert(int r) {
        const std::uint8_t* key = &text_[r];
        int p = window + 1 + key[0];
        int cmp = 1;
        left_[r] = right_[r] = none;
        match_length = 0;
        for (;;) {
            if (cmp >= 0) {
                if (right_[p] == none) {
                    right_[p] = r;
                    parent_[r] = p;
                    return;
                }
                p = right_[p];
            } else {
                if (left_[p] == none) {
                    left_[p] = r;
                    parent_[r] = p;
                    return;
                }
                p = left_[p];
            }
            int i = 1;
            for (; i < longest; ++i) {
                cmp = key[i] - text_[p + i];
                if (cmp != 0) break;
            }
            if (i > match_length) {
                match_position = p;
                match_length = i;
                if (i >= longest) break;
            }
        }
        // A full-length match: r takes p's place in the tree.
        parent_[r] = parent_[p];
        left_[r] = left_[p];
        right_[r] = right_[p];
        parent_[left_[p]] = r;
        parent_[right_[p]] = r;
        if (right_[parent_[p]] == p)
            right_[parent_[p]] = r;
        else
            left_[parent_[p]] = r;
        parent_[p] = none;
    }

    void remove(int p) {
        if (parent_[p] == none) return;
        int q;
        if (right_[p] == none) {
            q = left_[p];
        } else if (left_[p] == none) {
            q = right_[p];
        } else {
            q = left_[p];
            if (right_[q] != none) {
                do q = right_[q];
                while (right_[q] != none);
                right_[parent_[q]] = left_[q];
                parent_[left_[q]] = parent_[q];
                left_[q] = left_[p];
                parent_[left_[p]] = q;
            }
            right_[q] = right_[p];
            parent_[right_[p]] = q;
        }
        parent_[q] = parent_[p];
        if (right_[parent_[p]] == p)
            right_[parent_[p]] = q;
        else
            left_[parent_[p]] = q;
        parent_[p] = none;
    }

    int match_position = 0, match_length = 0;

  private:
    std::array<std::uint8_t, window + longest - 1> text_;
    // Nodes 0..window-1 are positions; window is "none"; window+1+b is the root of byte b.
    std::array<int, window + 1> left_{}, parent_{};
    std::array<int, window + 257> right_{};
};

}  // namespace

// Everything the packer knows at the top of its loop; with the same bytes read so far it goes on
// exactly as it would have, so a later input that starts the same way resumes from it.
struct LzssState {
    MatchTrees trees;
    std::size_t next = 0;  // of input
    int s = 0, r = window - longest, len = 0;
    std::uint8_t group[1 + 8 * 2] = {};
    int group_size = 1;
    unsigned mask = 1;
    std::size_t out_size = 0;
};

struct LzssMemo::Saved {
    std::string input, output;
    std::vector<std::unique_ptr<LzssState>> states;  // by their next, rising
};

LzssMemo::LzssMemo() = default;
LzssMemo::~LzssMemo() = default;

std::string lzss_compress(std::string_view input, LzssMemo* memo) {
    std::string out;
    if (input.empty()) return out;
    constexpr std::size_t save_every = 16384;  // bytes of input between saved states
    auto state = std::make_unique<LzssState>();
    std::vector<std::unique_ptr<LzssState>> saved;
    std::size_t saved_at = 0;
    bool resumed = false;
    if (memo != nullptr && memo->saved_) {
        LzssMemo::Saved& before = *memo->saved_;
        std::size_t same = 0;
        const std::size_t most = std::min(before.input.size(), input.size());
        while (same < most && before.input[same] == input[same]) ++same;
        for (auto& kept : before.states) {
            if (kept->next > same) break;
            saved_at = kept->next;
            saved.push_back(std::move(kept));
        }
        if (!saved.empty()) {
            *state = *saved.back();
            out.assign(before.output, 0, state->out_size);
            resumed = true;
        }
    }
    MatchTrees& trees = state->trees;
    auto& text = trees.text();
    std::size_t& next = state->next;
    int &s = state->s, &r = state->r, &len = state->len;
    std::uint8_t* group = state->group;
    int& group_size = state->group_size;
    unsigned& mask = state->mask;
    if (!resumed) {
        for (; len < longest && next < input.size(); ++len)
            text[r + len] = static_cast<std::uint8_t>(input[next++]);
        for (int i = 1; i <= longest; ++i) trees.insert(r - i);
        trees.insert(r);
        group[0] = 0;
    }
    do {
        // Saved only while every read so far found its byte, so that only those bytes decide it.
        if (memo != nullptr && next < input.size() && next >= saved_at + save_every) {
            state->out_size = out.size();
            saved.push_back(std::make_unique<LzssState>(*state));
            saved_at = next;
        }
        if (trees.match_length > len) trees.match_length = len;
        if (trees.match_length < shortest) {
            trees.match_length = 1;
            group[0] |= mask;
            group[group_size++] = text[r];
        } else {
            const int at = trees.match_position;
            group[group_size++] = static_cast<std::uint8_t>(at);
            group[group_size++] =
                static_cast<std::uint8_t>(((at >> 4) & 0xF0) | (trees.match_length - shortest));
        }
        mask <<= 1;
        if (mask == 0x100) {
            out.append(reinterpret_cast<const char*>(group), group_size);
            group[0] = 0;
            group_size = 1;
            mask = 1;
        }
        const int last_match_length = trees.match_length;
        int i = 0;
        for (; i < last_match_length && next < input.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(input[next++]);
            trees.remove(s);
            text[s] = c;
            // The bytes past the ring's end mirror its start, so a match may run over the end.
            if (s < longest - 1) text[s + window] = c;
            s = (s + 1) & (window - 1);
            r = (r + 1) & (window - 1);
            trees.insert(r);
        }
        for (; i < last_match_length; ++i) {
            trees.remove(s);
            s = (s + 1) & (window - 1);
            r = (r + 1) & (window - 1);
            if (--len) trees.insert(r);
        }
    } while (len > 0);
    if (group_size > 1) out.append(reinterpret_cast<const char*>(group), group_size);
    if (memo != nullptr) {
        memo->saved_ = std::make_unique<LzssMemo::Saved>();
        memo->saved_->input.assign(input);
        memo->saved_->output = out;
        memo->saved_->states = std::move(saved);
    }
    return out;
}

}  // namespace yolka::datagen
