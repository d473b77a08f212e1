-- Neovim's built-in LSP client for ravlin-lsp, the language server of the
-- Talverin Z80 assembler: diagnostics as you type, hover (K), go to definition
-- (gd), references, the document's symbols and completion.
--
-- Use it as the whole configuration:
--     nvim -u editors/neovim/ravlin.lua prog.asm
-- or load it from your own init.lua:
--     dofile('/path/to/talverin/editors/neovim/ravlin.lua')
--
-- It starts the server for buffers of the filetypes asm and z80, one server for
-- each directory, with the file's directory as the root. *.z80 files are given
-- the filetype z80, and *.ASM files (ravlin's default) asm. Set these before it is loaded to change the defaults:
--     vim.g.ravlin_lsp_cmd = { '/opt/talverin/bin/ravlin-lsp' }  -- the server
--     vim.g.ravlin_case_sensitive = true  -- names keep their case, as ravlin -c
--
-- It works with Neovim 0.7 (vim.lsp.start_client) and later (vim.lsp.start).

local M = {}

local function server_cmd()
  local cmd = vim.g.ravlin_lsp_cmd
  if type(cmd) == 'string' and cmd ~= '' then
    return { cmd }
  elseif type(cmd) == 'table' and #cmd > 0 then
    return cmd
  end
  return { 'ravlin-lsp' }
end

local function config_for(bufnr)
  local name = vim.api.nvim_buf_get_name(bufnr)
  local root = name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd()
  return {
    name = 'ravlin-lsp',
    cmd = server_cmd(),
    root_dir = root,
    workspace_folders = { { uri = vim.uri_from_fname(root), name = root } },
    init_options = { caseSensitive = vim.g.ravlin_case_sensitive == true },
  }
end

-- Neovim 0.7 has no vim.lsp.start: there the clients are kept here, one for
-- each root directory, and attached to each buffer of theirs.
local clients = {}

function M.start(bufnr)
  bufnr = bufnr or vim.api.nvim_get_current_buf()
  if vim.fn.executable(server_cmd()[1]) ~= 1 then
    vim.notify_once('ravlin: the language server ' .. server_cmd()[1] .. ' is not installed',
      vim.log.levels.WARN)
    return nil
  end
  local config = config_for(bufnr)
  -- Completion with <C-x><C-o>; Neovim 0.8 and later set this themselves.
  if vim.bo[bufnr].omnifunc == '' then
    vim.bo[bufnr].omnifunc = 'v:lua.vim.lsp.omnifunc'
  end
  if vim.lsp.start then
    return vim.lsp.start(config, { bufnr = bufnr })
  end
  local id = clients[config.root_dir]
  if id == nil or vim.lsp.get_client_by_id(id) == nil then
    id = vim.lsp.start_client(config)
    clients[config.root_dir] = id
  end
  if id then
    vim.lsp.buf_attach_client(bufnr, id)
  end
  return id
end

local group = vim.api.nvim_create_augroup('ravlin_lsp', { clear = true })
vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
  group = group,
  pattern = '*.z80',
  command = 'setfiletype z80',
})
-- ravlin's default source extension, which Neovim does not know.
vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
  group = group,
  pattern = '*.ASM',
  command = 'setfiletype asm',
})
vim.api.nvim_create_autocmd('FileType', {
  group = group,
  pattern = { 'asm', 'z80' },
  callback = function(args)
    M.start(args.buf)
  end,
})

return M
