-- A headless test of ravlin.lua with a language server: opens a source, waits
-- up to 10 seconds for the server's diagnostics, asks for the hover at a place,
-- writes what came back to a file and quits. tools/check-neovim runs it and
-- compares the file with what is expected.
--
--   RAVLIN_TEST_SOURCE=prog.asm RAVLIN_TEST_OUT=out.txt RAVLIN_TEST_HOVER=1:7 \
--   nvim --headless --clean -u editors/neovim/ravlin.lua \
--        -c 'luafile editors/neovim/test_diagnostics.lua'
--
-- RAVLIN_TEST_HOVER is the hover's place, a 0-based line and column; without
-- it there is no hover.
-- The file holds one line for each diagnostic, in line order,
--     diagnostic <0-based line> <severity: ERROR, WARN, INFO or HINT> <message>
-- then one line for the hover, its text with line ends as blanks,
--     hover <text>
-- or, when something went wrong, a line beginning "failure".

local source = os.getenv('RAVLIN_TEST_SOURCE')
local out_path = os.getenv('RAVLIN_TEST_OUT')
local hover_at = os.getenv('RAVLIN_TEST_HOVER') or ''

local lines = {}
-- vim.lsp.get_clients from Neovim 0.10 on, get_active_clients before.
local get_clients = vim.lsp.get_clients or vim.lsp.get_active_clients

-- The text of a hover's contents: MarkupContent, a MarkedString or a list of them.
local function hover_text(contents)
  if type(contents) == 'string' then
    return contents
  elseif type(contents) == 'table' and contents.value then
    return contents.value
  elseif type(contents) == 'table' then
    local parts = {}
    for _, part in ipairs(contents) do
      table.insert(parts, hover_text(part))
    end
    return table.concat(parts, ' ')
  end
  return ''
end
local function finish(code)
  local file = io.open(out_path, 'w')
  if file then
    file:write(table.concat(lines, '\n'), '\n')
    file:close()
  end
  -- Stop the servers and quit without waiting for them.
  for _, client in pairs(get_clients()) do
    vim.lsp.stop_client(client.id, true)
  end
  vim.cmd((code == 0 and 'qall!' or 'cquit! ' .. code))
end

local ok, err = pcall(function()
  if not source or not out_path then
    table.insert(lines, 'failure: RAVLIN_TEST_SOURCE and RAVLIN_TEST_OUT must be set')
    return
  end
  vim.cmd('edit ' .. vim.fn.fnameescape(source))
  local buf = vim.api.nvim_get_current_buf()

  -- The client attaches on FileType; the diagnostics follow didOpen.
  local got = vim.wait(10000, function()
    return #vim.diagnostic.get(buf) > 0
  end, 50)
  if not got then
    local attached = #get_clients() > 0
    table.insert(lines, 'failure: no diagnostics within 10 s (filetype ' .. vim.bo[buf].filetype
      .. (attached and ', a client is running' or ', no client is running') .. ')')
  end
  local diagnostics = vim.diagnostic.get(buf)
  table.sort(diagnostics, function(a, b)
    if a.lnum ~= b.lnum then return a.lnum < b.lnum end
    return a.col < b.col
  end)
  for _, d in ipairs(diagnostics) do
    local message = d.message:gsub('\n', ' ')
    table.insert(lines, string.format('diagnostic %d:%d-%d %s %s', d.lnum, d.col, d.end_col,
      vim.diagnostic.severity[d.severity], message))
  end

  if hover_at == '' then
    return
  end
  local line, col = hover_at:match('^(%d+):(%d+)$')
  if not line then
    table.insert(lines, 'failure: RAVLIN_TEST_HOVER is not line:column')
    return
  end
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = tonumber(line), character = tonumber(col) },
  }
  local responses = vim.lsp.buf_request_sync(buf, 'textDocument/hover', params, 5000)
  local texts = {}
  for _, response in pairs(responses or {}) do
    if response.error then
      table.insert(texts, 'error ' .. vim.inspect(response.error))
    elseif response.result and response.result.contents then
      table.insert(texts, hover_text(response.result.contents))
    end
  end
  if #texts == 0 then
    table.insert(lines, 'failure: no hover at ' .. hover_at)
  else
    table.insert(lines, 'hover ' .. (table.concat(texts, ' '):gsub('%s+', ' ')))
  end
end)
if not ok then
  table.insert(lines, 'failure: ' .. tostring(err))
end
finish(0)
