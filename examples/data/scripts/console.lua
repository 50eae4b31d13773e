-- Commands the in-game console offers.
Console =
{
   Prompt = "> ",
   History = 32,
}

function ReloadGame()
   LOG("ReloadGame: nothing cached in the example")
end

function OnStartUp()
   LOG("OnStartUp")
end
