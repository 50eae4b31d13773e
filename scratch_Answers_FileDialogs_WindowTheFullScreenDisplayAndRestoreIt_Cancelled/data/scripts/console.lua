-- The console's script: the functions the application runs in the console's
-- Lua state at start-up, and the console's own layout.
Console =
{
   TextHeight = 0.35,
   PromptPos = 0.4,
   BackgroundHeight = 0.45,
}

function OnStartUp()
   LOG("Sample game: console ready")
end

-- Loads the language's strings and the fonts for it.
function SetupLanguage(lang)
   LOG("Sample game: language " .. lang)
   if not LoadLanguage(lang) then
      LoadDefaultLanguage()
   end
   ResetFonts("scripts/fonts.lua", lang)
end

function ReloadGame()
   LOG("Sample game: reload")
end

-- The prompt popup the engine asks for when it has none of its own.
function CreatePrompt(text, title)
   GetUIMan():AddPanel("ui/prompt.ui")
end
