#!/usr/bin/env python3
"""Writes a home folder shaped like a heavy coding-agent user's, for the agent log benchmark.

    make_heavy_corpus.py <root> [--mb 1024] [--now ISO] [--seed 1]

At --mb 1024: about 3,600 session logs over the three agents and 210,000 usage records.
Claude Code projects hold most of the bytes: files from a few KB up to 12 MB, tool output
logged twice per result line (as the agent does), about 170 lines of 1-2 MB, replies logged as
one line per content block with the same usage. Codex and Gemini CLI sessions are many and
small; the Gemini chats are split between ~/.gemini/tmp and ~/.cache/.gemini/tmp, and ~/.cache
also holds a large folder of files no reader opens. A few files of each agent are older than
the 30-day window. Everything is deterministic for a given seed, --now and --mb.
"""

import argparse
import datetime
import json
import os
import random

DAY_MS = 86400000

CLAUDE_MODELS = ["claude-sonnet-4-5-20250929", "claude-opus-4-6", "claude-haiku-4-5-20251001",
                 "claude-opus-4-5-20251101", "claude-sonnet-4-20250514"]
CODEX_MODELS = ["gpt-5-codex", "gpt-5", "gpt-5.1-codex"]
GEMINI_MODELS = ["gemini-2.5-pro", "gemini-2.5-flash"]
PROJECTS = ["shop", "billing-api", "atlas", "infra", "notes-app", "orbit", "ledger", "pixel-editor",
            "docs-site", "search", "mobile", "auth-service", "data-pipeline", "design-system", "cli",
            "telemetry", "payments", "maps", "chat", "scheduler"]
BRANCHES = ["main", "main", "main", "develop", "feature/cart-rewrite", "fix/flaky-login", "HEAD",
            "release/2.4", "wip/perf"]
PROMPTS = [
    "fix the failing test in the cart module",
    "why does the login flow hang after the second redirect? look at the logs and the session store",
    "add pagination to the orders endpoint, keep the response shape, update the OpenAPI file and the tests",
    "Refactor `PriceTable` so that rounding happens once, at the end; the current code rounds per line "
    "item and the totals drift by a cent on large carts",
    "Explique pourquoi le cache n'est jamais invalidé après une mise à jour du schéma — vérifie aussi les migrations",
    "ビルドが遅い原因を調べて、依存関係のキャッシュを見直してください",
    "run the benchmarks again and compare with yesterday 📈 — the p99 went from 41 ms to 57 ms 👩‍💻",
    "<command-name>/clear</command-name>\n<command-message>clear</command-message>",
    "[Image #1] the button is misaligned on narrow screens",
    "ok",
    "continue",
    "Write a migration that splits `users.name` into `given_name` and `family_name`;\nkeep the old column "
    "until the next release and backfill in batches of 10,000 rows so the table is never locked for long",
]
WORDS = ["const", "return", "value", "files", "struct", "build", "error", "path", "cart", "order", "total",
         "async", "await", "import", "export", "function", "class", "self", "None", "true", "false", "if",
         "else", "for", "while", "items", "price", "amount", "user", "session", "token", "query", "result"]
UNICODE_BITS = ["✓", "✗", "→", "é", "ü", "日本語", "🙂", "—", "…", "μs", "∞", "Ω"]


def iso(ms):
    t = datetime.datetime.fromtimestamp(ms / 1000, tz=datetime.timezone.utc)
    return t.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (ms % 1000)


def q(value):
    return json.dumps(value, ensure_ascii=False)


class Gen:
    def __init__(self, seed, now_ms):
        self.rng = random.Random(seed)
        self.now_ms = now_ms
        self.pool = self.make_pool(3 << 20)

    def uuid(self):
        r = self.rng.getrandbits
        return "%08x-%04x-4%03x-%04x-%012x" % (r(32), r(16), r(12), 0x8000 | r(14), r(48))

    def token(self, prefix, n=24):
        alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789"
        return prefix + "".join(self.rng.choice(alphabet) for _ in range(n))

    def make_pool(self, chars):
        """Tool output as agents see it: code, test runs, logs, JSON fixtures, colour codes."""
        rng = self.rng
        parts = []
        size = 0
        while size < chars:
            kind = rng.random()
            if kind < 0.45:
                indent = "    " * rng.randint(0, 3)
                line = indent + " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 12)))
                if rng.random() < 0.3:
                    line += ' = "' + rng.choice(WORDS) + '";'
                if rng.random() < 0.1:
                    line += "\t// " + rng.choice(UNICODE_BITS)
            elif kind < 0.6:
                line = "%5d\u2192%s" % (rng.randint(1, 4000), " ".join(rng.choice(WORDS) for _ in range(6)))
            elif kind < 0.75:
                ok = rng.random() < 0.8
                line = "\x1b[%dm%s\x1b[0m %s (%d ms)" % (32 if ok else 31, "✓" if ok else "✗",
                                                          " ".join(rng.choice(WORDS) for _ in range(5)),
                                                          rng.randint(1, 900))
            elif kind < 0.85:
                # A JSON fixture that mentions usage, as a file read or a test dump would.
                line = ('{"id": "msg_%d", "usage": {"input_tokens": %d, "output_tokens": %d}, '
                        '"type": "assistant", "timestamp": "2025-01-0%dT10:00:00Z"}'
                        % (rng.randint(1, 99), rng.randint(1, 999), rng.randint(1, 999), rng.randint(1, 9)))
            else:
                line = "%s [%s] %s" % (iso(self.now_ms - rng.randint(0, DAY_MS)),
                                       rng.choice(["INFO", "WARN", "DEBUG"]),
                                       " ".join(rng.choice(WORDS + UNICODE_BITS) for _ in range(8)))
            parts.append(line)
            size += len(line) + 1
        return "\n".join(parts)

    def text(self, chars):
        out = []
        while chars > 0:
            n = min(chars, len(self.pool) // 2)
            start = self.rng.randrange(0, len(self.pool) - n)
            out.append(self.pool[start:start + n])
            chars -= n
        return "".join(out)

    def output_size(self):
        r = self.rng.random()
        if r < 0.7:
            return self.rng.randint(40, 600)
        if r < 0.95:
            return self.rng.randint(600, 3000)
        if r < 0.997:
            return self.rng.randint(3000, 20000)
        return self.rng.randint(20000, 120000)


def set_mtime(path, ms):
    os.utime(path, ns=(ms * 1000000, ms * 1000000))


def ensure_dir(path):
    os.makedirs(path, exist_ok=True)


# Claude Code ---------------------------------------------------------------------------------------

def claude_file(g, path, cwd, start_ms, target, giants, stats):
    rng = g.rng
    sid = os.path.basename(path)[:-len(".jsonl")]
    version = rng.choice(["2.0.14", "2.0.31", "2.0.37", "2.0.55"])
    branch = rng.choice(BRANCHES)
    t = start_ms
    parent = None
    written = 0
    giants = list(giants)
    with open(path, "w", encoding="utf-8") as f:
        def emit(line):
            nonlocal written
            f.write(line)
            f.write("\n")
            written += len(line.encode("utf-8")) + 1

        def head(sidechain=False):
            nonlocal parent
            me = g.uuid()
            h = ('{"parentUuid":%s,"isSidechain":%s,"userType":"external","cwd":%s,"sessionId":%s,'
                 '"version":%s,"gitBranch":%s' % (q(parent), "true" if sidechain else "false", q(cwd), q(sid),
                                                   q(version), q(branch)))
            parent = me
            return h, me

        if rng.random() < 0.3:
            emit('{"type":"summary","summary":%s,"leafUuid":%s}' % (q(rng.choice(PROMPTS)[:60]), q(g.uuid())))
        while written < target:
            t += rng.randint(20000, 600000)
            h, me = head()
            prompt = rng.choice(PROMPTS)
            emit('%s,"type":"user","message":{"role":"user","content":%s},"uuid":%s,"timestamp":%s,'
                 '"thinkingMetadata":{"level":"high","disabled":false,"triggers":[]},"todos":[]}'
                 % (h, q(prompt), q(me), q(iso(t))))
            if rng.random() < 0.15:
                emit('{"type":"file-history-snapshot","messageId":%s,"snapshot":{"messageId":%s,'
                     '"trackedFileBackups":{},"timestamp":%s},"isSnapshotUpdate":false}'
                     % (q(me), q(me), q(iso(t))))
            model = rng.choice(CLAUDE_MODELS)
            sidechain = rng.random() < 0.1
            for _ in range(rng.randint(1, 8)):
                t += rng.randint(2000, 90000)
                msg_id = g.token("msg_01")
                req_id = g.token("req_011C")
                usage = [rng.randint(1, 12), rng.randint(0, 25000), rng.randint(5000, 160000),
                         rng.randint(8, 3000)]
                blocks = []
                if rng.random() < 0.4:
                    blocks.append('{"type":"thinking","thinking":%s,"signature":%s}'
                                  % (q(g.text(rng.randint(100, 1200))), q(g.token("Eq", 200))))
                if rng.random() < 0.6:
                    blocks.append('{"type":"text","text":%s}' % q(g.text(rng.randint(20, 600))))
                tool_ids = []
                for _ in range(rng.choice([0, 0, 1, 1, 1])):
                    tool_id = g.token("toolu_01")
                    tool_ids.append(tool_id)
                    if giants and giants[0][1] == "write" and rng.random() < 0.3:
                        size = giants.pop(0)[0]
                        stats["giant"] += 1
                        tool_input = '{"file_path":%s,"content":%s}' % (q(cwd + "/dist/bundle.js"), q(g.text(size)))
                        name = "Write"
                    else:
                        tool_input = '{"command":%s,"description":"Run the tests"}' % q(
                            "cd %s && npm test -- %s" % (cwd, rng.choice(WORDS)))
                        name = rng.choice(["Bash", "Read", "Grep", "Edit"])
                    blocks.append('{"type":"tool_use","id":%s,"name":%s,"input":%s}' % (q(tool_id), q(name), tool_input))
                if not blocks:
                    blocks.append('{"type":"text","text":"Done."}')
                stats["records"] += 1
                for i, block in enumerate(blocks):
                    h, me = head(sidechain)
                    out = usage[3] if i == len(blocks) - 1 else rng.randint(1, max(1, usage[3]))
                    emit('%s,"message":{"model":%s,"id":%s,"type":"message","role":"assistant","content":[%s],'
                         '"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":%d,'
                         '"cache_creation_input_tokens":%d,"cache_read_input_tokens":%d,"cache_creation":'
                         '{"ephemeral_5m_input_tokens":%d,"ephemeral_1h_input_tokens":0},"output_tokens":%d,'
                         '"service_tier":"standard"}},"requestId":%s,"type":"assistant","uuid":%s,"timestamp":%s}'
                         % (h, q(model), q(msg_id), block, usage[0], usage[1], usage[2], usage[1], out, q(req_id),
                            q(me), q(iso(t + i * 150))))
                for tool_id in tool_ids:
                    t += rng.randint(200, 30000)
                    if giants and giants[0][1] == "output" and rng.random() < 0.25:
                        size = giants.pop(0)[0] // 2
                        stats["giant"] += 1
                    else:
                        size = g.output_size()
                    output = g.text(size)
                    h, me = head(sidechain)
                    emit('%s,"type":"user","message":{"role":"user","content":[{"tool_use_id":%s,'
                         '"type":"tool_result","content":%s,"is_error":false}]},"uuid":%s,"timestamp":%s,'
                         '"toolUseResult":{"stdout":%s,"stderr":"","interrupted":false,"isImage":false}}'
                         % (h, q(tool_id), q(output), q(me), q(iso(t)), q(output)))
            if rng.random() < 0.05:
                h, me = head()
                emit('%s,"type":"system","subtype":"compact_boundary","content":"Conversation compacted",'
                     '"isMeta":false,"timestamp":%s,"uuid":%s,"level":"info","compactMetadata":'
                     '{"trigger":"auto","preTokens":%d}}' % (h, q(iso(t)), q(me), rng.randint(100000, 170000)))
            if rng.random() < 0.02:
                # A failed request: a synthetic reply with zero usage.
                h, me = head()
                emit('%s,"message":{"id":%s,"model":"<synthetic>","role":"assistant","type":"message",'
                     '"content":[{"type":"text","text":"API Error: 529 overloaded"}],"usage":{"input_tokens":0,'
                     '"output_tokens":0,"cache_read_input_tokens":0,"cache_creation_input_tokens":0}},'
                     '"type":"assistant","uuid":%s,"timestamp":%s,"isApiErrorMessage":true}'
                     % (h, q(g.uuid()), q(me), q(iso(t))))
                stats["records"] += 1
        # Giants not placed yet go at the end.
        for size, _ in giants:
            h, me = head()
            output = g.text(size // 2)
            emit('%s,"type":"user","message":{"role":"user","content":[{"tool_use_id":%s,"type":"tool_result",'
                 '"content":%s}]},"uuid":%s,"timestamp":%s,"toolUseResult":{"stdout":%s,"stderr":""}}'
                 % (h, q(g.token("toolu_01")), q(output), q(me), q(iso(t)), q(output)))
            stats["giant"] += 1
        if rng.random() < 0.2:
            emit('{"type":"summary","summary":%s,"leafUuid":%s}' % (q(rng.choice(PROMPTS)[:70]), q(g.uuid())))
    stats["bytes"] += written
    return t


def claude(g, root, files, total_bytes, giant_count, stats):
    rng = g.rng
    base = os.path.join(root, ".claude", "projects")
    # Heavy-tailed sizes: most sessions are short, a few run to 12 MB.
    sizes = [min(12 << 20, max(6000, int(rng.lognormvariate(11.8, 1.35)))) for _ in range(files)]
    sizes.sort(reverse=True)
    sizes[0] = 12 << 20
    scale = total_bytes / sum(sizes)
    sizes = [min(12 << 20, max(4000, int(s * scale))) for s in sizes]
    # Lines over 1 MB go to the larger files, a few per file.
    giants = [[] for _ in sizes]
    big = [i for i, s in enumerate(sizes) if s >= 3 << 20] or [0]
    for k in range(giant_count):
        i = big[k % len(big)]
        size = rng.randint(1100000, 2000000) if k % 12 else rng.randint(700000, 1000000)
        giants[i].append((size, "write" if k % 9 == 0 else "output"))
    for i, size in enumerate(sizes):
        project = PROJECTS[i % len(PROJECTS)] + ("" if i < len(PROJECTS) * 2 else "-%d" % (i % 7))
        cwd = "/home/dev/src/" + project
        folder = os.path.join(base, cwd.replace("/", "-"))
        ensure_dir(folder)
        path = os.path.join(folder, g.uuid() + ".jsonl")
        old = rng.random() < 0.04
        start = g.now_ms - (rng.randint(35, 90) if old else rng.randint(0, 28)) * DAY_MS - rng.randint(0, DAY_MS)
        end = claude_file(g, path, cwd, start, size, giants[i], stats)
        set_mtime(path, min(g.now_ms - 60000, end + 5000) if not old else end + 5000)
        stats["files"] += 1
        if rng.random() < 0.1:
            # Newer agents keep per-session folders beside the logs; only the top level is read.
            sub = os.path.join(folder, os.path.basename(path)[:-6], "subagents")
            ensure_dir(sub)
            with open(os.path.join(sub, "agent-%s.jsonl" % g.token("", 8)), "w") as f:
                f.write('{"type":"user","message":{"role":"user","content":"explore"}}\n')
    # Other folders an agent home holds; never read.
    for name in ["todos", "shell-snapshots", "statsig"]:
        folder = os.path.join(root, ".claude", name)
        ensure_dir(folder)
        for k in range(30):
            with open(os.path.join(folder, "%s-%d.json" % (name, k)), "w") as f:
                f.write("[]\n")


# Codex -------------------------------------------------------------------------------------------

def codex_file(g, path, start_ms, stats):
    rng = g.rng
    t = start_ms
    cwd = "/home/dev/src/" + rng.choice(PROJECTS)
    totals = [0, 0, 0, 0]
    lines = []

    def ev(kind, payload):
        lines.append('{"timestamp":%s,"type":%s,"payload":%s}' % (q(iso(t)), q(kind), payload))

    ev("session_meta", '{"id":%s,"timestamp":%s,"cwd":%s,"originator":"cli","cli_version":"0.46.0",'
       '"instructions":%s,"source":"cli","git":{"commit_hash":%s,"branch":%s,"repository_url":%s}}'
       % (q(g.uuid()), q(iso(t)), q(cwd), q(g.text(rng.randint(200, 3000))) if rng.random() < 0.2 else "null",
          q("%040x" % rng.getrandbits(160)), q(rng.choice(BRANCHES)), q("git@example.org:dev/x.git")))
    ev("response_item", '{"type":"message","role":"user","content":[{"type":"input_text","text":%s}]}'
       % q("<environment_context>\n  <cwd>%s</cwd>\n  <approval_policy>on-request</approval_policy>\n"
           "</environment_context>" % cwd))
    model = rng.choice(CODEX_MODELS)
    ev("event_msg", '{"type":"token_count","info":null,"rate_limits":{"primary":{"used_percent":%d.0,'
       '"window_minutes":300,"resets_in_seconds":%d}}}' % (rng.randint(0, 90), rng.randint(0, 18000)))
    for _ in range(rng.randint(1, 5)):
        t += rng.randint(30000, 900000)
        ev("turn_context", '{"cwd":%s,"approval_policy":"on-request","sandbox_policy":{"mode":"workspace-write",'
           '"network_access":false},"model":%s,"effort":"medium","summary":"auto"}' % (q(cwd), q(model)))
        ev("event_msg", '{"type":"user_message","message":%s,"kind":"plain"}' % q(rng.choice(PROMPTS)))
        for _ in range(rng.randint(3, 10)):
            t += rng.randint(1000, 60000)
            ev("response_item", '{"type":"reasoning","summary":[{"type":"summary_text","text":%s}],"content":null,'
               '"encrypted_content":%s}' % (q("**" + rng.choice(WORDS) + "**"), q(g.token("gAAAAB", rng.randint(200, 900)))))
            call = g.token("call_", 20)
            ev("response_item", '{"type":"function_call","name":"shell","arguments":%s,"call_id":%s}'
               % (q('{"command":["bash","-lc","rg %s"],"workdir":"%s"}' % (rng.choice(WORDS), cwd)), q(call)))
            out = json.dumps({"output": g.text(g.output_size() // 4),
                              "metadata": {"exit_code": 0, "duration_seconds": 0.1}}, ensure_ascii=False)
            ev("response_item", '{"type":"function_call_output","call_id":%s,"output":%s}' % (q(call), q(out)))
            d_in = rng.randint(2000, 30000)
            cached = rng.randint(0, d_in)
            totals[0] += d_in
            totals[1] += cached
            totals[2] += rng.randint(20, 2500)
            totals[3] += rng.randint(0, 800)
            ev("event_msg", '{"type":"token_count","info":{"total_token_usage":{"input_tokens":%d,'
               '"cached_input_tokens":%d,"output_tokens":%d,"reasoning_output_tokens":%d,"total_tokens":%d},'
               '"last_token_usage":{"input_tokens":%d,"cached_input_tokens":%d,"output_tokens":0,'
               '"reasoning_output_tokens":0,"total_tokens":%d},"model_context_window":272000},'
               '"rate_limits":{"primary":{"used_percent":12.0,"window_minutes":300,"resets_in_seconds":900}}}'
               % (totals[0], totals[1], totals[2], totals[3], totals[0] + totals[2], d_in, cached, d_in))
            stats["records"] += 1
            if rng.random() < 0.05:
                # The same totals again: nothing new.
                lines.append(lines[-1])
        ev("event_msg", '{"type":"agent_message","message":%s}' % q(g.text(rng.randint(40, 600))))
        ev("response_item", '{"type":"message","role":"assistant","content":[{"type":"output_text","text":%s}]}'
           % q(g.text(rng.randint(40, 600))))
    data = ("\n".join(lines) + "\n").encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)
    stats["bytes"] += len(data)
    return t


def codex(g, root, files, stats):
    rng = g.rng
    for _ in range(files):
        old = rng.random() < 0.04
        start = g.now_ms - (rng.randint(35, 90) if old else rng.randint(0, 28)) * DAY_MS - rng.randint(0, DAY_MS)
        day = datetime.datetime.fromtimestamp(start / 1000, tz=datetime.timezone.utc)
        folder = os.path.join(root, ".codex", "sessions", day.strftime("%Y"), day.strftime("%m"), day.strftime("%d"))
        ensure_dir(folder)
        path = os.path.join(folder, "rollout-%s-%s.jsonl" % (day.strftime("%Y-%m-%dT%H-%M-%S"), g.uuid()))
        end = codex_file(g, path, start, stats)
        set_mtime(path, min(g.now_ms - 60000, end + 2000) if not old else end + 2000)
        stats["files"] += 1


# Gemini CLI --------------------------------------------------------------------------------------

def gemini_messages(g, t, stats):
    rng = g.rng
    messages = []
    for r in range(rng.randint(2, 50)):
        t += rng.randint(20000, 400000)
        messages.append({"id": g.uuid(), "timestamp": iso(t), "type": "user",
                         "content": rng.choice(PROMPTS) if rng.random() < 0.7
                         else [{"text": rng.choice(PROMPTS)}, {"text": "please"}]})
        t += rng.randint(2000, 60000)
        inp = rng.randint(3000, 60000)
        tokens = {"input": inp, "output": rng.randint(0, 3000), "cached": rng.randint(0, inp),
                  "thoughts": rng.randint(0, 1500), "tool": 0}
        tokens["total"] = tokens["input"] + tokens["output"] + tokens["thoughts"]
        calls = []
        for _ in range(rng.choice([0, 0, 1, 2])):
            calls.append({"id": "read_file-%d" % rng.getrandbits(40), "name": "read_file",
                          "args": {"absolute_path": "/home/dev/src/%s/README.md" % rng.choice(PROJECTS)},
                          "result": [{"functionResponse": {"id": "x", "name": "read_file",
                                                           "response": {"output": g.text(g.output_size() // 2)}}}],
                          "status": "success", "timestamp": iso(t), "displayName": "ReadFile"})
        reply = {"id": g.uuid(), "timestamp": iso(t), "type": "gemini", "content": g.text(rng.randint(20, 800)),
                 "thoughts": [{"subject": "Planning", "description": g.text(rng.randint(50, 400)),
                               "timestamp": iso(t)}],
                 "tokens": tokens, "model": rng.choice(GEMINI_MODELS)}
        if calls:
            reply["toolCalls"] = calls
        messages.append(reply)
        stats["records"] += 1
        if rng.random() < 0.05:
            messages.append({"id": g.uuid(), "timestamp": iso(t), "type": "info", "content": "Request cancelled."})
    return messages, t


def gemini(g, root, files, stats):
    rng = g.rng
    hashes = ["%064x" % rng.getrandbits(256) for _ in range(max(1, files // 6))]
    for k in range(files):
        tmp = os.path.join(root, ".gemini", "tmp") if k % 2 == 0 else os.path.join(root, ".cache", ".gemini", "tmp")
        h = hashes[k % len(hashes)]
        project = os.path.join(tmp, h)
        chats = os.path.join(project, "chats")
        ensure_dir(chats)
        if not os.path.exists(os.path.join(project, ".project_root")) and rng.random() < 0.7:
            with open(os.path.join(project, ".project_root"), "w") as f:
                f.write("/home/dev/src/%s\n" % rng.choice(PROJECTS))
        if not os.path.exists(os.path.join(project, "logs.json")):
            with open(os.path.join(project, "logs.json"), "w") as f:
                f.write(json.dumps([{"sessionId": g.uuid(), "messageId": 0, "type": "user", "message": "hi"}]))
        old = rng.random() < 0.04
        start = g.now_ms - (rng.randint(35, 90) if old else rng.randint(0, 28)) * DAY_MS - rng.randint(0, DAY_MS)
        messages, end = gemini_messages(g, start, stats)
        stamp = datetime.datetime.fromtimestamp(start / 1000, tz=datetime.timezone.utc).strftime("%Y-%m-%dT%H-%M")
        sid = g.uuid()
        as_lines = rng.random() < 0.3
        path = os.path.join(chats, "session-%s-%s.%s" % (stamp, sid[:8], "jsonl" if as_lines else "json"))
        if as_lines:
            out = [json.dumps({"sessionId": sid, "projectHash": h, "startTime": iso(start), "lastUpdated": iso(start),
                               "kind": "subagent" if rng.random() < 0.1 else "main"}, ensure_ascii=False)]
            for m in messages:
                out.append(json.dumps(m, ensure_ascii=False))
                if rng.random() < 0.2:
                    out.append(json.dumps({"$set": {"lastUpdated": m["timestamp"]}}))
            if rng.random() < 0.3:
                replies = [m for m in messages if m["type"] == "gemini"]
                again = dict(replies[-1])
                again["tokens"] = dict(again["tokens"], output=again["tokens"]["output"] + 50)
                out.append(json.dumps({"$set": {"messages": [again], "summary": "Flaky test hunt"}}))
            if rng.random() < 0.05:
                out.append(json.dumps({"$rewindTo": messages[0]["id"]}))
            data = ("\n".join(out) + "\n").encode("utf-8")
        else:
            doc = {"sessionId": sid, "projectHash": h, "startTime": iso(start), "lastUpdated": iso(end),
                   "messages": messages}
            if rng.random() < 0.5:
                doc["summary"] = rng.choice(PROMPTS)[:80]
            data = json.dumps(doc, ensure_ascii=False, indent=2 if rng.random() < 0.5 else None).encode("utf-8")
        with open(path, "wb") as f:
            f.write(data)
        set_mtime(path, min(g.now_ms - 60000, end + 3000) if not old else end + 3000)
        stats["bytes"] += len(data)
        stats["files"] += 1
        if rng.random() < 0.05:
            # A half-written temporary beside a chat: never read.
            with open(path + ".tmp-%d" % rng.getrandbits(20), "wb") as f:
                f.write(data[: len(data) // 2])


def cache_folder(g, root, total_bytes):
    """A large cache folder beside the agents' own, which no reader opens."""
    rng = g.rng
    written = 0
    n = 0
    while written < total_bytes:
        folder = os.path.join(root, ".cache", "build-objects", "%02x" % rng.getrandbits(8))
        ensure_dir(folder)
        size = rng.randint(1000, 120000)
        with open(os.path.join(folder, "%016x-d" % rng.getrandbits(64)), "wb") as f:
            f.write(rng.randbytes(size))
        written += size
        n += 1
    return n


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("root")
    p.add_argument("--mb", type=int, default=1024, help="size of the agents' logs in MB (default 1024)")
    p.add_argument("--now", help="the moment the corpus is made for (ISO 8601; default: now)")
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    now = datetime.datetime.fromisoformat(a.now.replace("Z", "+00:00")) if a.now else \
        datetime.datetime.now(datetime.timezone.utc)
    if now.tzinfo is None:
        now = now.astimezone()
    g = Gen(a.seed, int(now.timestamp() * 1000))
    f = a.mb / 1024.0
    stats = {"files": 0, "bytes": 0, "records": 0, "giant": 0}
    claude(g, a.root, max(3, int(1250 * f)), int(940 * f * (1 << 20)), max(1, int(178 * f)), stats)
    claude_stats = dict(stats)
    codex(g, a.root, max(2, int(1500 * f)), stats)
    gemini(g, a.root, max(2, int(850 * f)), stats)
    cached = cache_folder(g, a.root, int(160 * f * (1 << 20)))
    print("%s: %d log files, %.0f MB (Claude Code %d files, %.0f MB, %d lines of 0.7-2 MB), about %d usage records;"
          " %d cache files beside them" % (a.root, stats["files"], stats["bytes"] / 1048576.0, claude_stats["files"],
                                          claude_stats["bytes"] / 1048576.0, stats["giant"], stats["records"], cached))


if __name__ == "__main__":
    main()
